#include "backends/jni/JniStrings.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(JniStrings, Utf8AndUtf16RoundTripWhatModifiedUtf8WouldMangle) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"a\0b\0"s, u"a\0b\0"s},                // NUL inside and at the end
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // U+1F600, a surrogate pair
        {"\xF0\x9F\x87\xB7\xF0\x9F\x87\xBA", u"\xD83C\xDDF7\xD83C\xDDFA"},  // two pairs
        {"\xD0\x9F\xD1\x80\xD0\xB8", u"\x041F\x0440\x0438"},                // Russian
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         u"\xFFFF\xDBFF\xDFFF"},  // the ends of the BMP and of Unicode
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jni::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(jni::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(JniStrings, MalformedTextBecomesReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    // Bad UTF-8 on the way in: each bad sequence is one U+FFFD.
    EXPECT_EQ(jni::Utf8ToUtf16("a\xFF"
                               "b"),
              u"a\xFFFD"
              u"b");
    EXPECT_EQ(jni::Utf8ToUtf16("\xC0\xAF"), u"\xFFFD\xFFFD") << "an overlong '/'";
    EXPECT_EQ(jni::Utf8ToUtf16("\xED\xA0\x80"), u"\xFFFD") << "an encoded surrogate";
    EXPECT_EQ(jni::Utf8ToUtf16("\xF0\x9F\x98"), u"\xFFFD") << "a truncated emoji";
    // Unpaired surrogates on the way out.
    EXPECT_EQ(jni::Utf16ToUtf8(u"x\xD83Dy"), "x" + replacement + "y");
    EXPECT_EQ(jni::Utf16ToUtf8(u"\xDE00"), replacement);
    EXPECT_EQ(jni::Utf16ToUtf8(u"\xD83D"), replacement) << "a high surrogate at the end";
    EXPECT_EQ(jni::Utf16ToUtf8(u"\xDE00\xD83D"), replacement + replacement)
        << "a pair the wrong way round";
}

}  // namespace
