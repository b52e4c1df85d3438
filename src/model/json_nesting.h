#pragma once

#include <QByteArray>

#include <string_view>

// JSON from outside is measured before it is parsed. Growing an ordered object copies its
// values, and copying, writing and walking a tree each go one call deeper per level, so a few
// hundred thousand brackets would exhaust the stack; no document or reply we read comes near
// the limit.
namespace JsonNesting {
inline constexpr int limit = 512;

// Whether no array or object in the text lies more than `limit` levels deep. Text that is no
// JSON may pass: the parser refuses it before it gets any deeper than this count.
bool within(std::string_view text);
inline bool within(const QByteArray& text) {
    return within(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// A reply parsed without exceptions: a discarded value when the text is no JSON or lies deeper
// than `limit`.
template <typename Json> Json parse(std::string_view text) {
    if (!within(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}
template <typename Json> Json parse(const QByteArray& text) {
    return parse<Json>(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}
} // namespace JsonNesting
