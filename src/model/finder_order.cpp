#include "finder_order.h"

#include <QLocale>

#include <algorithm>
#include <vector>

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

// The order of names, one per thread: a collator may not be shared between threads.
const QCollator& ordering() {
    thread_local const QCollator made = collator(true);
    return made;
}

} // namespace

bool FinderOrder::less(const QString& a, const QString& b) {
    return ordering().compare(a, b) < 0;
}

void FinderOrder::sort(QList<QString>& names) {
    struct Keyed {
        QCollatorSortKey key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(names.size()));
    for (QString& name : names)
        keyed.push_back({ordering().sortKey(name), std::move(name)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key.compare(b.key) < 0; });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[size_t(i)].name);
}

bool FinderOrder::sameIgnoringCase(const QString& a, const QString& b) {
    thread_local const QCollator matching = collator(false);
    return matching.compare(a, b) == 0;
}
