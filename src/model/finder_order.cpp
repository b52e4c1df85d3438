#include "finder_order.h"

#include <QLocale>

namespace {

QCollator collator(bool numeric) {
    // Qt compares plain code points in the C locale and ignores the numeric mode there; a
    // neutral language keeps numbers in order for users without a locale.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator made(locale);
    made.setNumericMode(numeric);
    made.setCaseSensitivity(Qt::CaseInsensitive);
    return made;
}

} // namespace

bool FinderOrder::less(const QString& a, const QString& b) {
    thread_local const QCollator ordering = collator(true);
    return ordering.compare(a, b) < 0;
}

bool FinderOrder::sameIgnoringCase(const QString& a, const QString& b) {
    thread_local const QCollator matching = collator(false);
    return matching.compare(a, b) == 0;
}
