#include "platform/trash.h"

#include "model/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

void SystemTrash::moveToTrash(const QString& file) {
    // Qt makes the home trash inside the data folder but not the folder itself; without it the
    // file would land in a "files" folder below the working directory.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile item(file);
    if (!item.moveToTrash())
        throw SystemError(item.errorString());
    if (QFileInfo(item.fileName()).isRelative()) {
        QFile::rename(item.fileName(), file);
        throw SystemError(QStringLiteral("Der Papierkorb ist nicht verfügbar."));
    }
}
