#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class PictureRowList;
class Studio;

// "Zuletzt gelöscht": the in-app trash in its stored order. Each entry can be restored; one that
// is not a built-in example can go to the desktop's trash after a confirmation right under it.
class DeletedPictures : public QWidget {
    Q_OBJECT
public:
    explicit DeletedPictures(Studio& studio, QWidget* parent = nullptr);

    // The entry whose move to the desktop's trash awaits confirmation.
    const std::optional<QString>& pending() const { return pending_; }

private:
    void refresh();
    void act(const QString& key, const QString& action);

    QPointer<Studio> studio_;
    PictureRowList* list_;
    std::optional<QString> pending_;
};
