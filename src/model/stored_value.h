#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>

// Enumerations that are stored by a text: each specialises StoredValues with its cases in order.
template <typename E> struct StoredValues;

template <typename E> QString storedValue(E value) {
    for (const auto& [entry, text] : StoredValues<E>::table)
        if (entry == value)
            return QString::fromUtf8(text);
    return {};
}

// Only an exact, case-sensitive match gives a case.
template <typename E> std::optional<E> fromStoredValue(QStringView text) {
    for (const auto& [entry, stored] : StoredValues<E>::table)
        if (text == QString::fromUtf8(stored))
            return entry;
    return std::nullopt;
}

template <typename E> constexpr auto allCases() {
    std::array<E, StoredValues<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = StoredValues<E>::table[i].first;
    return cases;
}
