// Bytes from files shown as text: Windows-1252 and code page 437 as UTF-8,
// with control and undefined bytes written as escapes.
#include <gtest/gtest.h>

#include <string>

#include "formats/cp1252.h"

namespace kravelo {
namespace {

TEST(DisplayBytes, ShowsTheWholeTextAsUtf8) {
    struct Case {
        std::string bytes, shown;
    };
    const Case cases[] = {
        {"MOTOR.TAB", "MOTOR.TAB"},
        {std::string("KAR\0TA.CYK", 10), "KAR\\0TA.CYK"},  // a NUL no longer cuts it short
        {"a\tb\r\nc\x1B", "a\\tb\\r\\nc\\x1B"},            // control bytes
        {"V\xE4g \xC5ke", "V\xC3\xA4g \xC3\x85ke"},        // Windows-1252 letters
        {"\x80\x81\x9D", "\xE2\x82\xAC\\x81\\x9D"},        // euro sign, two undefined bytes
        {"/home/\xC3\xA5sa/k\xC3\xB6r", "/home/\xC3\xA5sa/k\xC3\xB6r"},  // a UTF-8 name stays
        {"\xFF", "\xC3\xBF"},                                            // alone: Windows-1252
        {"\x7F", "\\x7F"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayBytes(c.bytes), c.shown) << c.bytes;
}

TEST(Cp437, TheLookupLineInUtf8) {
    EXPECT_EQ(Cp437ToUtf8("n\x86got inv\x84rdepar, st\x94rre \x8E \x8F \x99"),
              "n\xC3\xA5got inv\xC3\xA4rdepar, st\xC3\xB6rre \xC3\x84 \xC3\x85 \xC3\x96");
    EXPECT_EQ(Cp437ToUtf8("\xE1\xFF"), "\xC3\x9F\xC2\xA0");
}

}  // namespace
}  // namespace kravelo
