/*
 * Builds the production set of services and checks that a set has no gaps. system() needs the
 * QCoreApplication to exist already, since the login entry takes the program's path from it. A
 * service added to the struct must be added to both functions, or complete() will not notice that
 * it is null.
 */
#include "platform/platform.h"
#include "model/files.h"
#include "model/random_source.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/login_item.h"
#include "platform/no_model_classifier.h"
#include "platform/pasteboard.h"
#include "platform/secret_store.h"
#include "platform/trash.h"
#include "services/image_api.h"

#include <QCoreApplication>

Platform Platform::system(const Files& files) {
    Platform bundle;
    bundle.clock = std::make_shared<SystemClock>();
    bundle.random = std::make_shared<SystemRandomSource>();
    bundle.desktop = makeSystemDesktop(files.desktopNoteFile());
    bundle.pasteboard = std::make_shared<SystemPasteboard>();
    bundle.trash = std::make_shared<SystemTrash>();
    // No arguments are passed, so the login entry starts the bare program.
    bundle.loginItem = std::make_shared<AutostartLoginItem>(QCoreApplication::applicationFilePath());
    bundle.credentials = Keychain::scoped(files);
    bundle.transport = std::make_shared<NetworkTransport>();
    bundle.classifier = std::make_shared<NoModelClassifier>();
    return bundle;
}

bool Platform::complete() const {
    return clock && random && desktop && pasteboard && trash && loginItem && credentials &&
           transport && classifier;
}
