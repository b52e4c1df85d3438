#include "screens/creation/creation_controls.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "kit/thumb.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>

GrowingText::GrowingText(int least, int most, QWidget* parent)
    : QPlainTextEdit(parent), least_(least), most_(most) {
    fieldBox(this);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fit();
        if (writing_ || !edited)
            return;
        const QString typed = toPlainText();
        const QString kept = edited(typed);
        if (kept != typed && kept.size() < typed.size()) {
            // Cut at the limit: the field shows what the draft keeps, the cursor at its end.
            writing_ = true;
            setPlainText(kept);
            moveCursor(QTextCursor::End);
            writing_ = false;
        }
    });
    fit();
}

void GrowingText::setLines(int least, int most) {
    if (least == least_ && most == most_)
        return;
    least_ = least;
    most_ = most;
    fit();
}

void GrowingText::setTextIfChanged(const QString& text) {
    if (toPlainText() == text)
        return;
    writing_ = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    writing_ = false;
}

void GrowingText::fit() {
    const QFontMetrics metrics(font());
    int lines = 0;
    const int width = std::max(40, viewport()->width() - 2);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                                  block.text().isEmpty() ? QStringLiteral(" ")
                                                                         : block.text());
        lines += std::max(1, bounds.height() / metrics.lineSpacing());
    }
    lines = std::clamp(lines, least_, most_);
    const int margins = contentsMargins().top() + contentsMargins().bottom() +
                        2 * int(document()->documentMargin());
    setFixedHeight(lines * metrics.lineSpacing() + margins);
}

ModePicker::ModePicker(const QStringList& labels, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    int index = 0;
    for (const QString& label : labels) {
        auto* segment = new QPushButton(label, this);
        segment->setCheckable(true);
        segment->setFont(kitFont(12, QFont::Medium));
        group_->addButton(segment, index++);
        row->addWidget(segment, 1);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (chosen)
            chosen(id);
    });
}

void ModePicker::setCurrent(int index) {
    if (QAbstractButton* segment = group_->button(index))
        segment->setChecked(true);
}

int ModePicker::current() const {
    return group_->checkedId();
}

ToggleRow::ToggleRow(const QString& label, QWidget* parent)
    : QWidget(parent), box_(new QCheckBox(label, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    box_->setFont(kitFont(12, QFont::Normal));
    row->addWidget(box_);
    row->addStretch(1);
    connect(box_, &QAbstractButton::clicked, this, [this](bool on) {
        if (toggled)
            toggled(on);
    });
}

void ToggleRow::setChecked(bool on) {
    box_->setChecked(on);
}

bool ToggleRow::isChecked() const {
    return box_->isChecked();
}

QAbstractButton* ToggleRow::button() const {
    return box_;
}

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(14, 14);
}

void BusyIndicator::showEvent(QShowEvent*) {
    if (!timer_)
        timer_ = startTimer(80);
}

void BusyIndicator::hideEvent(QHideEvent*) {
    if (timer_)
        killTimer(timer_);
    timer_ = 0;
}

void BusyIndicator::timerEvent(QTimerEvent*) {
    angle_ = (angle_ + 30) % 360;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
}

MixThumb::MixThumb(Studio& studio, const Picture& picture, QWidget* parent)
    : QAbstractButton(parent), thumb_(new Thumb(studio, picture.id, 9, false, this)) {
    thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QString(picture.group + QStringLiteral(" · ") + picture.title +
                       QStringLiteral(" · Gross anzeigen"))
                   .toHtmlEscaped());
    setAccessibleName(picture.group + QStringLiteral(", ") + picture.title +
                      QStringLiteral(" gross anzeigen"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

void MixThumb::resizeEvent(QResizeEvent*) {
    thumb_->setGeometry(rect());
}

QWidget* symbolLabel(const QString& icon, const QString& text, const QFont& font, int padding,
                     int height) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(5);
    auto* symbol = new SymbolView(icon, font.pixelSize(), label);
    symbol->setFixedSize(font.pixelSize() + 2, font.pixelSize() + 2);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* words = new QLabel(text, label);
    words->setFont(font);
    words->setTextFormat(Qt::PlainText);
    row->addWidget(words, 0, Qt::AlignVCenter);
    label->setFixedHeight(height);
    return label;
}
