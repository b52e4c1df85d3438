#include "shell/status_item.h"

#include "kit/ink.h"
#include "kit/symbols.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <cmath>

namespace {

const QString productName = QStringLiteral("Halvea");

// The idle image is the last letter of the product's name in heavy 18-pixel type, centred in a
// 19 × 18 box; the other images are symbols. Either fills a square of `side` pixels less
// `inset` on every edge.
QImage glyph(const QString& symbol, int side, const QColor& colour, double inset) {
    QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double room = side - 2 * inset;
    if (symbol.isEmpty()) {
        const double scale = room / 19.0;
        painter.translate(inset, inset + (room - 18 * scale) / 2);
        painter.scale(scale, scale);
        QFont font;
        font.setPixelSize(18);
        font.setWeight(QFont::Black);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(0, 0, 19, 18), Qt::AlignCenter, productName.right(1));
    } else {
        // The symbols keep a little margin, as the letter does.
        const double inner = room * 0.84;
        painter.drawImage(QRectF((side - inner) / 2, (side - inner) / 2, inner, inner),
                          Symbols::image(symbol, inner, colour));
    }
    return drawn;
}

// The small window that plays the status item.
class StatusButton final : public QWidget {
public:
    explicit StatusButton(StatusWindow& item)
        // Below every other window: at the corner where title bars keep their buttons, it
        // must never cover one. The desktop shows it, and a second start opens the popover.
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                               Qt::WindowDoesNotAcceptFocus),
          item_(item) {
        setObjectName(QStringLiteral("status"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(productName);
        setAccessibleName(productName);
        setFixedSize(32, 32);
    }

    QIcon icon;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const bool context =
            event->button() == Qt::RightButton ||
            (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier));
        if (context || event->button() == Qt::LeftButton)
            Q_EMIT item_.pressed(context);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        icon.paint(&painter, rect().adjusted(5, 5, -5, -5));
    }

private:
    StatusWindow& item_;
};

} // namespace

StatusLook StatusLook::of(const QString& busy, const QString& problem, bool trial) {
    StatusLook look;
    if (!busy.isEmpty())
        look.symbol = QStringLiteral("sparkles");
    else if (!problem.isEmpty())
        look.symbol = QStringLiteral("exclamationmark.circle");
    if (!problem.isEmpty())
        look.tooltip = problem;
    else if (!busy.isEmpty())
        look.tooltip = busy;
    else
        look.tooltip = trial ? QStringLiteral("Halvea · Testprofil")
                             : QStringLiteral("Halvea · Hintergrundbilder");
    return look;
}

QIcon StatusLook::icon(const QString& symbol, const QColor& colour) {
    QIcon made;
    for (const int side : {16, 22, 24, 32})
        made.addPixmap(QPixmap::fromImage(glyph(symbol, side, colour, 0)));
    made.setIsMask(true);
    return made;
}

QIcon StatusLook::trayIcon(const QString& symbol) {
    // Few trays on Linux honour the mask flag: most show the pixels as they are, on panels of
    // any colour. A light glyph in a dark halo reads on both; a tray that does honour the flag
    // sees a slightly bolder glyph.
    QIcon made;
    for (const int side : {16, 22, 24, 32}) {
        const double halo = std::max(1.0, side / 16.0);
        const QImage light = glyph(symbol, side, Ink::cream(), halo);
        const QImage dark = glyph(symbol, side, Ink::dark(), halo);
        QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setOpacity(0.85);
        for (int step = 0; step < 16; ++step) {
            const double angle = step * M_PI / 8;
            painter.drawImage(QPointF(halo * std::cos(angle), halo * std::sin(angle)), dark);
        }
        painter.setOpacity(1);
        painter.drawImage(QPointF(0, 0), light);
        painter.end();
        made.addPixmap(QPixmap::fromImage(drawn));
    }
    made.setIsMask(true);
    return made;
}

// ---- tray -----------------------------------------------------------------------------

TrayItem::TrayItem(QMenu* menu, QObject* parent)
    : StatusItem(parent), tray_(new QSystemTrayIcon(this)) {
    tray_->setContextMenu(menu);
    connect(
        tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context)
                Q_EMIT pressed(true);
            else if (reason == QSystemTrayIcon::Trigger)
                Q_EMIT pressed(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
        });
    // The tray opens the menu itself; opening it ends the popover like a right click does.
    connect(menu, &QMenu::aboutToShow, this, [this] { Q_EMIT pressed(true); });
}

TrayItem::~TrayItem() = default;

void TrayItem::show() {
    tray_->show();
}

void TrayItem::setLook(const StatusLook& look) {
    look_ = look;
    tray_->setIcon(StatusLook::trayIcon(look.symbol));
    tray_->setToolTip(look.tooltip);
}

QRect TrayItem::anchor() const {
    return tray_->geometry();
}

QScreen* TrayItem::screen() const {
    const QRect where = tray_->geometry();
    return where.isEmpty() ? nullptr : QGuiApplication::screenAt(where.center());
}

bool TrayItem::owns(const QWindow* window) const {
    // An XEmbed tray shows the icon in a small window of this application; a
    // StatusNotifierItem has none, and its geometry is empty.
    const QRect where = tray_->geometry();
    return window && !where.isEmpty() &&
           QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) == where;
}

void TrayItem::popUp(QMenu*) {}

// ---- window in place of the tray --------------------------------------------------------

StatusWindow::StatusWindow(QObject* parent) : StatusItem(parent) {
    window_ = new StatusButton(*this);
}

StatusWindow::~StatusWindow() {
    delete window_;
}

void StatusWindow::show() {
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect area = primary->availableGeometry();
        window_->move(area.right() - window_->width() + 1, area.top());
    }
    window_->show();
}

void StatusWindow::setLook(const StatusLook& look) {
    look_ = look;
    auto* button = static_cast<StatusButton*>(window_);
    button->icon = StatusLook::icon(look.symbol, window_->palette().color(QPalette::WindowText));
    window_->setToolTip(look.tooltip);
    window_->update();
}

QRect StatusWindow::anchor() const {
    return window_->isVisible() ? window_->frameGeometry() : QRect();
}

QScreen* StatusWindow::screen() const {
    return window_->screen();
}

bool StatusWindow::owns(const QWindow* window) const {
    return window && window == window_->windowHandle();
}

void StatusWindow::popUp(QMenu* menu) {
    menu->popup(window_->mapToGlobal(QPoint(0, window_->height())));
}
