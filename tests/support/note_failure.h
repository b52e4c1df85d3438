#pragma once

#include "model/errors.h"

#include <QString>
#include <functional>
#include <string>

// The sentence of the NoteError a call throws; empty when it throws none. Other failures pass.
inline QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const NoteError& error) {
        return error.message;
    }
    return {};
}

// The same sentence, for comparisons with UTF-8 literals.
inline std::string failureOfUtf8(const std::function<void()>& call) {
    return failureOf(call).toStdString();
}
