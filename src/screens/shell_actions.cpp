/*
 * Fills the whole action table with lambdas that capture nothing: the caller passes the controller
 * on every call, so the same table still works after another controller opens. Results of the
 * controller, a task or a flag, are handed straight back, while reveal and openLink go to the
 * platform helpers and need no controller.
 */
#include "screens/shell_actions.h"

#include "controller/studio.h"
#include "platform/file_manager.h"
#include "platform/links.h"

ShellActions studioActions() {
    ShellActions actions;
    // The lambda is not a coroutine itself: it returns the controller's task, so awaiting it stays
    // with the caller.
    actions.checkDaily = [](Studio& studio, QDateTime now) {
        return studio.checkDaily(std::move(now));
    };
    actions.handlePictureKey = [](Studio& studio, MenuAction action, bool repeating) {
        studio.handlePictureKey(action, repeating);
    };
    actions.pasteImage = [](Studio& studio, bool editing) { return studio.pasteImage(editing); };
    actions.restorePicture = [](Studio& studio, const QString& id, bool undo) {
        studio.restorePicture(id, undo);
    };
    actions.refreshLogin = [](Studio& studio) { studio.refreshLogin(); };
    actions.readDesktop = [](Studio& studio) { return studio.readDesktop(); };
    actions.importFolder = [](Studio& studio, QUrl folder) {
        return studio.importFolder(std::move(folder));
    };
    actions.prepareFile = [](Studio& studio, QUrl file) {
        return studio.prepareFile(std::move(file));
    };
    actions.prepareVariation = [](Studio& studio, const Picture& picture) {
        studio.prepareVariation(picture);
    };
    actions.prepareMix = [](Studio& studio, const std::optional<QString>& group, bool all) {
        studio.prepareMix(group, all);
    };
    actions.reveal = [](const QString& file) { FileManager::reveal(file); };
    actions.openLink = [](const QUrl& page) { Links::open(page); };
    return actions;
}
