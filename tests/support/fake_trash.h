#pragma once

#include "model/errors.h"
#include "platform/trash.h"

#include <QFile>
#include <QStringList>

// A trash that records what it was given and removes nothing, or refuses when told to.
class FakeTrash final : public Trash {
public:
    void moveToTrash(const QString& file) override {
        if (refuse)
            throw SystemError(QStringLiteral("Der Papierkorb ist nicht erreichbar."));
        moved.append(file);
        if (removeFiles)
            QFile::remove(file);
    }

    QStringList moved;
    bool refuse = false;
    bool removeFiles = true;
};
