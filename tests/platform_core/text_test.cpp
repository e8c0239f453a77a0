/*
 * Checks the text helpers: UTF-8 to UTF-16 decoding and its inverse, with U+FFFD standing in for
 * malformed or unencodable pieces. It also covers lower-casing of narrow and wide strings that
 * changes only ASCII letters, and a type-name helper that keeps only the bare class name.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

// One decoding case: the UTF-8 input and the UTF-16 expected from it.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8To16Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8To16Test, Decodes) { EXPECT_EQ(plat::Utf8To16(GetParam().utf8), GetParam().utf16); }

// The closing lambda turns each case's name into the test's suffix, so the names must be valid
// identifiers. A bad sequence does not stop decoding: it becomes replacement characters, and
// decoding goes on with the character after it.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8To16Test,
                         testing::Values(Utf8Case{"ascii", "Riff 42", u"Riff 42"},
                                         Utf8Case{"two_and_three_bytes", "\xC3\xA9\xD0\x81\xE2\x82\xAC",
                                                  u"\u00E9\u0401\u20AC"},
                                         Utf8Case{"surrogate_pair", "\xF0\x9F\x8E\xB8", u"\xD83C\xDFB8"},
                                         Utf8Case{"stray_continuation", "a\x80z", u"a\uFFFDz"},
                                         Utf8Case{"truncated_sequence_keeps_next_char", "\xE2\x82z", u"\uFFFDz"},
                                         Utf8Case{"truncated_at_end", "ok\xF0\x9F", u"ok\uFFFD"},
                                         Utf8Case{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                                         Utf8Case{"overlong_three_byte", "\xE0\x80\xAF", u"\uFFFD"},
                                         Utf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD"},
                                         Utf8Case{"above_unicode", "\xF4\x90\x80\x80", u"\uFFFD"},
                                         Utf8Case{"invalid_lead", "\xFF", u"\uFFFD"}),
                         [](const testing::TestParamInfo<Utf8Case>& i) { return std::string(i.param.name); });

TEST(Utf16To8, EncodesAndReplacesLoneSurrogates) {
    EXPECT_EQ(plat::Utf16To8(u"\u00E9\u20AC\xD83C\xDFB8"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8");
    // A high surrogate with no low one after it becomes the three-byte replacement character, and
    // the next character is still encoded.
    EXPECT_EQ(plat::Utf16To8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    // A lone low surrogate at the end is replaced the same way.
    EXPECT_EQ(plat::Utf16To8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Utf16To8, RoundTripsEveryPlane) {
    std::string s = "A\xC3\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    // Any valid UTF-8 must survive the trip through UTF-16 byte for byte.
    EXPECT_EQ(plat::Utf16To8(plat::Utf8To16(s)), s);
}

TEST(ToLower, OnlyAsciiLetters) {
    // Only A to Z change; the non-ASCII letter and the backslashes stay as they are.
    EXPECT_EQ(plat::ToLower("Media\\Songs\\ÄB.OGG"), "media\\songs\\Äb.ogg");
    EXPECT_EQ(plat::ToLower16(u"IMAGE_É"), u"image_É");
}

namespace outer {
struct TPRIZE_10STARS {
    // The virtual destructor makes the type polymorphic.
    virtual ~TPRIZE_10STARS() = default;
};
template <class T>
struct Holder {
    virtual ~Holder() = default;
};
}  // namespace outer

TEST(TypeName, StripsNamespacesAndTemplateArguments) {
    outer::TPRIZE_10STARS p;
    outer::Holder<outer::TPRIZE_10STARS> h;
    EXPECT_EQ(plat::TypeNameOf(p), "TPRIZE_10STARS");
    // The template argument list is dropped along with the namespaces, leaving just Holder.
    EXPECT_EQ(plat::TypeNameOf(h), "Holder");
}

}  // namespace
