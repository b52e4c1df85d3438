/*
 * Gives a text field a height that follows its wrapped text, and builds a row of a symbol beside
 * words. User edits and writes from code both arrive through textChanged, which refits the height
 * first and then, for user edits only, passes the text to the edited callback. The writing_ flag
 * tells the two apart.
 */
#include "screens/creation/creation_controls.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "kit/thumb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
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
        // Only a shorter result is written back; a change of equal or greater length stays out of
        // the field, so the cursor doesn't jump.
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

// Needs least <= most, because fit() passes both to std::clamp.
void GrowingText::setLines(int least, int most) {
    if (least == least_ && most == most_)
        return;
    least_ = least;
    most_ = most;
    fit();
}

void GrowingText::setTextIfChanged(const QString& text) {
    // Equal text returns early, since setPlainText would reset the cursor and the undo history.
    if (toPlainText() == text)
        return;
    writing_ = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    writing_ = false;
}

void GrowingText::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // The number of wrapped lines follows the width.
    if (event->oldSize().width() != width())
        fit();
}

void GrowingText::fit() {
    const QFontMetrics metrics(font());
    int lines = 0;
    const int width = std::max(40, viewport()->width() - 2 - 2 * int(document()->documentMargin()));
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRect bounds =
            metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                 block.text().isEmpty() ? QStringLiteral(" ") : block.text());
        // An empty paragraph is measured as a space and counts as at least one line.
        lines += std::max(1, bounds.height() / metrics.lineSpacing());
    }
    // With limits 2 and 6, nine wrapped lines give 6; at line spacing 16 and margins 10 the height
    // is 6 * 17 + 10 + 2 = 114.
    lines = std::clamp(lines, least_, most_);
    const int margins = contentsMargins().top() + contentsMargins().bottom() +
                        2 * int(document()->documentMargin());
    // A pixel per line of slack: the text layout's lines are a little taller than the font's.
    setFixedHeight(lines * (metrics.lineSpacing() + 1) + margins + 2);
}

// The font must be sized in pixels, as pixelSize() is -1 for one set in points. The widget has no
// parent, so the caller takes ownership.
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
    // Markup characters in the text show literally.
    words->setTextFormat(Qt::PlainText);
    row->addWidget(words, 0, Qt::AlignVCenter);
    label->setFixedHeight(height);
    return label;
}
