#include "platform/trash.h"

#include "model/errors.h"

#include <QFile>

void SystemTrash::moveToTrash(const QString& file) {
    QFile item(file);
    if (!item.moveToTrash())
        throw SystemError(item.errorString());
}
