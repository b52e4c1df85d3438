/*
 * Checks that JsonNesting::within accepts 512 open brackets but not 513, leaves out brackets
 * inside texts, and that StoreJson::decode still loads a prompt full of braces.
 */
#include "model/json_nesting.h"
#include "model/store_json.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Alternates arrays and objects, closing from the innermost level outwards: nested(3) gives
// [{"a":[1]}].
std::string nested(int levels, const std::string& inside = "1") {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += i % 2 ? "{\"a\":" : "[";
    text += inside;
    for (int i = levels - 1; i >= 0; --i)
        text += i % 2 ? "}" : "]";
    return text;
}

TEST(JsonNesting, CountsOnlyBracketsOutsideTexts) {
    const std::string brackets(2000, '[');
    // An escaped quote keeps a text open, while a quote after an escaped backslash ends it, so the
    // brackets behind that one count.
    const struct {
        std::string text;
        bool within;
    } cases[] = {
        {nested(512), true},
        {nested(513), false},
        {"\"" + brackets + "\"", true},
        {nested(511, "\"\\\"" + brackets + "\""), true},
        {nested(511, "\"\\\\\"," + brackets), false},
        {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonNesting::within(c.text), c.within) << c.text.substr(0, 80);
}

TEST(JsonNesting, BracketsInStoredTextsStillLoad) {
    const QByteArray prompt(5000, '{');
    const QByteArray store =
        replaced(goldenStore, R"("prompt":"")", R"("prompt":")" + prompt + '"');
    EXPECT_EQ(StoreJson::decode(store).extras[1].prompt, QString::fromLatin1(prompt));
}

} // namespace
