/*
 * Passes on the clipboard's QMimeData pointer, or null without a clipboard object.
 */
#include "pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

const QMimeData* SystemPasteboard::content() const {
    auto* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}
