#pragma once

#include <QString>

// The desktop's trash can.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file into the trash. Throws SystemError with the system's description.
    virtual void moveToTrash(const QString& file) = 0;
};

// The freedesktop.org trash of the user.
class SystemTrash : public Trash {
public:
    void moveToTrash(const QString& file) override;
};
