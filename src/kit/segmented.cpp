/*
 * Draws a track with a row of checkable segments on it and maps each segment's position to an
 * index. The button group holds the whole selection: the ids given in the constructor are the
 * indices that current(), segment() and chosen() work with, so there is no separate index to keep
 * in step. Clicks reach chosen() through the group, while setCurrent() changes the check states
 * directly. The parent paints the track, and each segment paints its own tab or hover tint over
 * it.
 */
#include "kit/segmented.h"

#include "kit/ink.h"
#include "kit/kit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int segmentHeight = 22;
constexpr double trackRadius = 7;

class Segment final : public QAbstractButton {
public:
    Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setFont(kitFont(12, QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        watchInput();
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        // The 4 taken off are the row's margins of 2 above and below, so a segment of 22 - 4 = 18
        // just fits the track.
        return QSize(fontMetrics().horizontalAdvance(text()) + 20, segmentHeight - 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = Ink::isDark(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        if (isChecked()) {
            // The chosen segment stands out of the track like a raised tab.
            QPainterPath tab;
            // The outline is centred on its path, so the half-pixel inset keeps the 0.5 wide pen
            // inside the widget, where it is not cut off.
            tab.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            painter.fillPath(tab, dark ? Ink::faded(Ink::cream(), 0.22) : QColor(Qt::white));
            painter.setPen(QPen(Ink::faded(Ink::primary(dark), 0.12), 0.5));
            painter.drawPath(tab);
        } else if (underMouse() && isEnabled()) {
            QPainterPath tab;
            tab.addRoundedRect(QRectF(rect()), 5, 5);
            painter.fillPath(tab, Ink::faded(Ink::primary(dark), 0.06));
        }
        QColor colour = Ink::primary(dark);
        if (isDown())
            colour = Ink::faded(colour, 0.65);
        painter.setPen(colour);
        painter.setFont(font());
        // Eliding to width() - 6 leaves at least 3 pixels free on either side of the centred
        // title.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width() - 6));
        if (showsFocus(this)) {
            painter.setPen(QPen(Ink::faded(Ink::bern(), 0.7), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
    }
};

} // namespace

Segmented::Segmented(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int index = 0; index < titles.size(); ++index) {
        auto* segment = new Segment(titles[index], this);
        // The id is given explicitly because the group would otherwise hand out negative ids,
        // which could not serve as indices.
        group_->addButton(segment, index);
        row->addWidget(segment);
    }
    // idClicked comes from the user's click (or its key) only, never from setCurrent().
    connect(group_, &QButtonGroup::idClicked, this, &Segmented::chosen);
    setFixedHeight(segmentHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Segmented::setCurrent(int index) {
    // With nothing chosen current() is -1, so asking for none a second time also ends here.
    if (index == current())
        return;
    // The exclusive group unchecks the former segment itself. An index without a segment falls
    // through and clears the choice: with three segments, 7 acts like -1.
    if (QAbstractButton* segment = group_->button(index)) {
        segment->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; to show none it has to let go for a moment.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton())
        checked->setChecked(false);
    // Without this the next click would leave two segments checked.
    group_->setExclusive(true);
}

int Segmented::current() const {
    // checkedId() is -1 when no button is checked, the same value that setCurrent() takes for
    // none.
    return group_->checkedId();
}

int Segmented::count() const {
    return int(group_->buttons().size());
}

QAbstractButton* Segmented::segment(int index) const {
    return group_->button(index);
}

QSize Segmented::sizeHint() const {
    // Starts with the left and right margins of 2, then adds 2 for spacing with each segment:
    // hints of 50, 60 and 40 give 4 + 52 + 62 + 42 = 160.
    int width = 4;
    for (QAbstractButton* segment : group_->buttons())
        width += segment->sizeHint().width() + 2;
    return QSize(width, segmentHeight);
}

void Segmented::paintEvent(QPaintEvent*) {
    const bool dark = Ink::isDark(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), trackRadius, trackRadius);
    painter.fillPath(track, Ink::faded(Ink::primary(dark), 0.075));
}
