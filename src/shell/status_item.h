#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QMenu;
class QScreen;
class QSystemTrayIcon;
class QWindow;

// What the status item shows: a symbol name, or none for the idle letter, and the tooltip.
struct StatusLook {
    QString symbol;
    QString tooltip;

    // Busy before problem in the image; problem before busy in the tooltip.
    static StatusLook of(const QString& busy, const QString& problem, bool trial);
    // The image in one colour, marked as a mask, at 16, 22, 24 and 32 pixels.
    static QIcon icon(const QString& symbol, const QColor& colour);
    // The tray's image, which reads on light and dark panels alike.
    static QIcon trayIcon(const QString& symbol);

    bool operator==(const StatusLook&) const = default;
};

// The status item: the tray icon where the desktop has a tray, else a small window that plays
// it. `pressed` reports a plain click (false) or a right click (true).
class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void show() = 0;
    virtual void setLook(const StatusLook& look) = 0;
    // Where the item lies on screen; empty where the tray does not tell.
    virtual QRect anchor() const = 0;
    // The screen that holds the item; none where it cannot be told.
    virtual QScreen* screen() const = 0;
    // Whether the window is the item's own.
    virtual bool owns(const QWindow* window) const = 0;
    // Shows the status menu after a right click, where the tray does not do that itself.
    virtual void popUp(QMenu* menu) = 0;

    const StatusLook& look() const { return look_; }

Q_SIGNALS:
    void pressed(bool context);

protected:
    StatusLook look_;
};

// The desktop's tray; the tray shows the status menu on a right click.
class TrayItem final : public StatusItem {
    Q_OBJECT
public:
    explicit TrayItem(QMenu* menu, QObject* parent = nullptr);
    ~TrayItem() override;

    void show() override;
    void setLook(const StatusLook& look) override;
    QRect anchor() const override;
    QScreen* screen() const override;
    bool owns(const QWindow* window) const override;
    void popUp(QMenu* menu) override;

private:
    QSystemTrayIcon* tray_;
};

// Where no tray exists: a 32 × 32 frameless window at the top right of the primary screen,
// below all other windows so that it never covers their controls. It never takes the keyboard
// focus, so clicking it leaves the popover active.
class StatusWindow final : public StatusItem {
    Q_OBJECT
public:
    explicit StatusWindow(QObject* parent = nullptr);
    ~StatusWindow() override;

    void show() override;
    void setLook(const StatusLook& look) override;
    QRect anchor() const override;
    QScreen* screen() const override;
    bool owns(const QWindow* window) const override;
    void popUp(QMenu* menu) override;

    QWidget* window() const { return window_; }

private:
    QWidget* window_;
};
