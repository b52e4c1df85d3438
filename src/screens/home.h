#pragma once

#include "controller/studio.h"
#include "screens/shell_actions.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class Artwork;
class QLabel;
class QMenu;
class QStackedLayout;
class Studio;
class TextButton;
class Welcome;

// The collection and the place of the shown picture, bottom left on the card.
class InfoLine final : public QWidget {
    Q_OBJECT
public:
    explicit InfoLine(QWidget* parent = nullptr);
    void setInfo(const Studio::PictureInfo& info);
    // The line within at most `room` wide.
    QSize sizeFor(int room) const;
    // The text drawn at the present width, in the widget's font.
    QString text() const;
    // Inside the capsule's padding: where the text is drawn.
    QRectF textRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int padding = 10;
    QString suffix() const;

    Studio::PictureInfo info_;
};

// The player of the home screen: the card of the shown picture with its tap zones, info line,
// busy veil, badge and context menu; the greeting of a new library; or the ways out of a
// selection without pictures.
class Home : public QWidget {
    Q_OBJECT
public:
    Home(Studio& studio, ShellActions actions, QWidget* parent = nullptr);
    ~Home() override;

    enum class Shows { welcome, card, emptySelection };
    static Shows choice(const Studio& studio);
    Shows shows() const;

    // The context menu of the shown picture, as a right click opens it; no items while busy.
    std::unique_ptr<QMenu> contextMenu();

    // Switches the cross-fade of the slideshow off.
    void setReduceMotion(bool reduce);

private:
    void refresh();
    QWidget* buildEmptySelection();

    QPointer<Studio> studio_;
    ShellActions actions_;
    QStackedLayout* pages_;
    Welcome* welcome_;
    Artwork* card_;
    QWidget* empty_;
    QLabel* emptyText_ = nullptr;
    TextButton* emptyCollections_ = nullptr;
    TextButton* emptyTrash_ = nullptr;
};
