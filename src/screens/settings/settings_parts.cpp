/*
 * Supplies the small widgets and layouts from which the settings sections are put together, so
 * that their text size, colours and heights agree. The helpers create and style a piece and return
 * a raw pointer, which the given parent owns. They keep no state between calls.
 */
#include "screens/settings/settings_parts.h"

#include "kit/ink.h"

#include <QPainter>
#include <QPainterPath>

namespace SettingsParts {

namespace {

class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The palette is asked at painting time, so a switch between light and dark needs no new
        // widget.
        painter.fillRect(rect(), Ink::faded(Ink::primary(Ink::isDark(palette())), 0.12));
    }
};

// Paints the background only. Padding comes from the layout placed inside, as in buildBottom()
// with its 10 pixels.
class TintedBox final : public QWidget {
public:
    TintedBox(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, Ink::faded(Ink::secondary(Ink::isDark(palette())), 0.09));
    }

private:
    double radius_;
};

} // namespace

QHBoxLayout* row(QWidget* parent, int spacing) {
    // Passing the parent installs the layout on it, so it must not have a layout yet.
    auto* made = new QHBoxLayout(parent);
    made->setContentsMargins(0, 0, 0, 0);
    made->setSpacing(spacing);
    return made;
}

QLabel* text(const QString& words, QWidget* parent) {
    auto* label = new QLabel(words, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kitFont(textSize, QFont::Normal));
    return label;
}

QWidget* divider(QWidget* parent) {
    return new Divider(parent);
}

Press* pushButton(const QString& words, QWidget* parent) {
    auto* label = new QLabel(words);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kitFont(textSize, QFont::Normal));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(10, 0, 10, 0);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* button = new Press(label, false, true, 6, parent);
    button->setFixedHeight(24);
    button->setFocusPolicy(Qt::TabFocus);
    // The words sit in a child label, so the button itself needs them as its accessible name.
    button->setAccessibleName(words);
    return button;
}

QWidget* tintedBox(double radius, QWidget* parent) {
    auto* box = new TintedBox(radius, parent);
    return box;
}

// 10000 units make one franc: 8500 gives "CHF 0.85", and 40 rounds to "CHF 0.00".
QString francs(qint64 units) {
    return QString::asprintf("CHF %.2f", double(units) / 10000.0);
}

} // namespace SettingsParts
