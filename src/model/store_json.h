#pragma once

#include "collection_state.h"
#include "errors.h"

#include <QByteArray>
#include <nlohmann/json.hpp>

// A store document that is not a valid CollectionState: bad JSON syntax, a missing required
// key, a null in a required field, a wrong JSON type, a fractional or out-of-range whole number,
// a malformed UUID or an unknown enumeration value. `description` is the reader's wording of the
// first fault found, with the place in the document (e.g. `pictures[3].type`); it never holds
// the file's path. It is a SystemError, so whoever reports a failed read of the store handles it
// like any other fault of the file; catch it first to tell a broken document from an I/O fault.
struct StoreFormatError : SystemError {
    using SystemError::SystemError;
    const char* what() const noexcept override { return "StoreFormatError"; }
};

// The JSON form of the store: every record as one object with its fields in declaration order,
// optional fields left out when empty, dates as doubles that round-trip exactly, UUIDs in upper
// case. Reading ignores key order and unknown keys; any fault refuses the whole document.
namespace StoreJson {
// Compact UTF-8 bytes of the state: the same bytes as nlohmann::ordered_json::dump() of the
// state's JSON tree.
QByteArray encode(const CollectionState& state);

// Throws StoreFormatError.
CollectionState fromJson(const nlohmann::ordered_json& document);
// Parses and decodes; throws StoreFormatError.
CollectionState decode(const QByteArray& bytes);
} // namespace StoreJson
