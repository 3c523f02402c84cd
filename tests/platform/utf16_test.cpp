// The conversions between the program's UTF-8 and the UTF-16 of the Windows calls, and the long
// form of Windows paths.
#include <gtest/gtest.h>

#include "platform/utf16.h"

namespace {

using platform::utf16_to_utf8;
using platform::utf8_to_utf16;

// Each row is checked in both directions, so only texts that survive a round trip belong here.
// Input that turns into U+FFFD has its own table, as the way back would not give the original
// bytes.
struct TextCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// GoogleTest finds this overload by the argument's type and shows the row's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class Utf16Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf16Text, ConvertsBothWays) {
    EXPECT_EQ(utf8_to_utf16(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(utf16_to_utf8(GetParam().utf16), GetParam().utf8);
}

// "\xA9" "bec" is split because a hex escape takes every hex digit after it, and b, e and c are
// hex digits. For the emoji, 0x1F3AE less 0x10000 is 0xF3AE, whose upper and lower ten bits give
// the pair D83C DFAE.
INSTANTIATE_TEST_SUITE_P(
    Conversions, Utf16Text,
    ::testing::Values(
        TextCase{"Empty", "", u""},
        TextCase{"Ascii", "C:\\Quake\\quake.exe", u"C:\\Quake\\quake.exe"},
        TextCase{"Latin1", "Qu\xC3\xA9" "bec", u"Qu\u00E9bec"},
        TextCase{"Cyrillic", "\xD0\xB4\xD0\xB5\xD0\xBC\xD0\xBE", u"\u0434\u0435\u043C\u043E"},
        TextCase{"Japanese", "\xE6\xB1\xBA\xE5\x8B\x9D.dm2", u"\u6C7A\u52DD.dm2"},
        // Outside the Basic Multilingual Plane: four bytes, a surrogate pair.
        TextCase{"Emoji", "clan\xF0\x9F\x8E\xAE.qwd", u"clan\U0001F3AE.qwd"},
        // A Windows name may hold a lone surrogate: it survives the way there and back.
        TextCase{"LoneSurrogate", "a\xED\xA0\x80z", std::u16string(u"a") + char16_t(0xD800) + u"z"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadUtf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

void PrintTo(const BadUtf8Case& c, std::ostream* out) { *out << c.name; }

class BadUtf8 : public ::testing::TestWithParam<BadUtf8Case> {};

TEST_P(BadUtf8, BecomesTheReplacementCharacter) {
    EXPECT_EQ(utf8_to_utf16(GetParam().utf8), GetParam().utf16);
}

// Each byte that cannot be decoded gives its own U+FFFD: C0 AF, a two-byte spelling of "/", gives
// two, and F4 90 80 80, which would be 0x110000, gives four. A sequence cut off by the end of the
// text gives one for its lead byte.
INSTANTIATE_TEST_SUITE_P(
    Conversions, BadUtf8,
    ::testing::Values(BadUtf8Case{"StrayByte", "a\xFF" "b", u"a\uFFFDb"},
                      BadUtf8Case{"CutSequence", "a\xD0", u"a\uFFFD"},
                      BadUtf8Case{"ContinuationAlone", "\x80z", u"\uFFFDz"},
                      BadUtf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      BadUtf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    std::u16string path;
    std::u16string long_form;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class LongPathForm : public ::testing::TestWithParam<PathCase> {};

TEST_P(LongPathForm, PrefixesFullPathsOnly) {
    EXPECT_EQ(platform::long_path_form(GetParam().path), GetParam().long_form);
}

// A share swaps its two leading backslashes for the UNC prefix, while a drive path keeps its whole
// text behind the prefix. "C:a.dem" depends on the drive's current folder, so it stays as it is.
// The device and already long paths also start with two backslashes and must not be taken for
// shares.
INSTANTIATE_TEST_SUITE_P(
    Paths, LongPathForm,
    ::testing::Values(PathCase{"Drive", u"C:\\Games\\a.dem", u"\\\\?\\C:\\Games\\a.dem"},
                      PathCase{"Share", u"\\\\server\\games\\a.dem",
                               u"\\\\?\\UNC\\server\\games\\a.dem"},
                      PathCase{"AlreadyLong", u"\\\\?\\C:\\a", u"\\\\?\\C:\\a"},
                      PathCase{"Relative", u"demos\\a.dem", u"demos\\a.dem"},
                      PathCase{"DriveRelative", u"C:a.dem", u"C:a.dem"},
                      PathCase{"Device", u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LongPathForm, PrefixComesOffAgain) {
    EXPECT_EQ(platform::without_long_path_prefix(u"\\\\?\\C:\\Games"), u"C:\\Games");
    // Dropping just the first four characters would leave "UNC\server\games", a relative path, so
    // the two backslashes of the share have to come back.
    EXPECT_EQ(platform::without_long_path_prefix(u"\\\\?\\UNC\\server\\games"),
              u"\\\\server\\games");
    EXPECT_EQ(platform::without_long_path_prefix(u"C:\\Games"), u"C:\\Games");
}

}  // namespace
