#pragma once

#include "controller/menu_action.h"
#include "model/collection_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class Studio;

// The controller operations the shell starts. Each is handed the controller that is open when
// it runs; an entry that is not set is skipped. studioActions() binds them to Studio; tests
// record the calls instead.
struct ShellActions {
    // The daily decision; the shell never looks at its outcome.
    std::function<QCoro::Task<void>(Studio&, QDateTime now)> checkDaily;
    // A picture action of the popover's keys, and whether the key repeats.
    std::function<void(Studio&, MenuAction, bool repeating)> handlePictureKey;
    // Takes a picture from the clipboard; true when the key was used.
    std::function<bool(Studio&, bool editing)> pasteImage;
    // Puts a picture from the in-app trash back.
    std::function<void(Studio&, const QString& id, bool undo)> restorePicture;
    // Re-reads the login-item state.
    std::function<void(Studio&)> refreshLogin;
    // Tells the controller which picture the first screen shows.
    std::function<QCoro::Task<void>(Studio&)> readDesktop;
    // What an open panel's choice leads to.
    std::function<QCoro::Task<void>(Studio&, QUrl folder)> importFolder;
    std::function<QCoro::Task<void>(Studio&, QUrl file)> prepareFile;

    // ---- what the screens start besides the controller's operations ----
    // A variation draft of a picture, and a mix draft of one collection, of all collections
    // (`all`) or of the selection. Not bound yet: the controller has neither so far.
    std::function<void(Studio&, const Picture&)> prepareVariation;
    std::function<void(Studio&, const std::optional<QString>& group, bool all)> prepareMix;
    // Shows a picture file in the desktop's file manager.
    std::function<void(const QString& file)> reveal;
    // Opens a web page in the default browser; only the fixed service pages are opened.
    std::function<void(const QUrl& page)> openLink;
};

ShellActions studioActions();
