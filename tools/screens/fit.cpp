#include "fit.h"

#include "kit/kit.h"
#include "kit/link_button.h"
#include "kit/menu_button.h"
#include "kit/segmented.h"
#include "kit/switch.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QWidget>
#include <cmath>

namespace {

// Rounding of fractional text widths and the kit's half font sizes.
constexpr double slack = 1.0;

QString placeOf(const QWidget& widget, const QWidget& screen) {
    QStringList path;
    for (const QWidget* at = &widget; at && at != &screen; at = at->parentWidget())
        if (!at->objectName().isEmpty()) {
            path.prepend(at->objectName());
            if (path.size() == 2)
                break;
        }
    return path.isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : path.join(u'/');
}

// The buttons that shorten their own text with "…" when it does not fit.
bool elides(const QWidget& widget) {
    return qobject_cast<const LinkButton*>(&widget) || qobject_cast<const Switch*>(&widget) ||
           qobject_cast<const MenuButton*>(&widget) ||
           qobject_cast<const Segmented*>(widget.parentWidget());
}

// The width the label's text needs on one line, and whether it is cut in the room it has.
std::optional<QString> cutLabel(const QLabel& label) {
    const QString text = label.text();
    const double room = label.contentsRect().width() - 2 * std::max(label.margin(), 0) -
                        std::max(label.indent(), 0);
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    // Measured as the kit draws it: a half size as twice the size at half scale.
    const FineFont fine = fineFont(label.font());
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(fine.font);
    if (rich)
        document.setHtml(text);
    else
        document.setPlainText(text);
    if (label.wordWrap()) {
        // Wrapped: no single word wider than the room, and every line within the height.
        document.setTextWidth(room / fine.scale);
        const double widest = document.idealWidth() * fine.scale;
        if (widest > room + slack)
            return QStringLiteral("a word needs %1 of %2 px").arg(std::ceil(widest)).arg(room);
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height() + slack)
            return QStringLiteral("needs %1 of %2 px in height").arg(needed).arg(label.height());
        return std::nullopt;
    }
    const double wanted = document.idealWidth() * fine.scale;
    if (wanted > room + slack)
        return QStringLiteral("needs %1 of %2 px").arg(std::ceil(wanted)).arg(room);
    return std::nullopt;
}

bool isControl(const QWidget& widget) {
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLabel*>(&widget) ||
           qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QPlainTextEdit*>(&widget);
}

} // namespace

FitFindings checkFit(const QWidget& screen) {
    FitFindings found;
    const QRect whole = screen.rect();
    for (const QWidget* widget : screen.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&screen) || !widget->isVisible() || widget->isWindow())
            continue;
        if (!isControl(*widget))
            continue;
        const QString place = placeOf(*widget, screen);
        // The room across that it is drawn in: the screen and every parent, each clipping what
        // lies outside. Up and down a screen may scroll.
        int left = whole.left();
        int right = whole.right();
        for (const QWidget* parent = widget->parentWidget(); parent && parent != &screen;
             parent = parent->parentWidget()) {
            const int x = parent->mapTo(&screen, QPoint(0, 0)).x();
            left = std::max(left, x);
            right = std::min(right, x + parent->width() - 1);
        }
        const int x = widget->mapTo(&screen, QPoint(0, 0)).x();
        if (widget->width() > 0 && (x < left || x + widget->width() - 1 > right))
            found.faults << QStringLiteral("%1 lies outside its room: x %2 to %3, room %4 to %5")
                                .arg(place)
                                .arg(x)
                                .arg(x + widget->width() - 1)
                                .arg(left)
                                .arg(right);

        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            ++found.texts;
            if (const auto cut = cutLabel(*label))
                found.faults << QStringLiteral("%1 «%2» is cut: %3")
                                    .arg(place, label->text().left(60), *cut);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().isEmpty() || qobject_cast<const Press*>(button))
                continue; // a Press shows its text in labels of its own, walked as labels
            ++found.texts;
            if (!elides(*button) && button->width() + slack < button->sizeHint().width())
                found.faults << QStringLiteral("%1 «%2» is cut: needs %3 of %4 px")
                                    .arg(place, button->text())
                                    .arg(button->sizeHint().width())
                                    .arg(button->width());
        }
    }
    return found;
}
