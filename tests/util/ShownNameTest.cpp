#include <gtest/gtest.h>

#include <string>

#include "util/ShownName.h"

using Kestrum::Velquin::FullShownName;
using Kestrum::Velquin::ShownName;
using Kestrum::Velquin::Utf8Prefix;

namespace {

// U+FFFD, FSI, PDI and the ellipsis as UTF-8.
const std::string kMark = "\xEF\xBF\xBD";
const std::string kFsi = "\xE2\x81\xA8";
const std::string kPdi = "\xE2\x81\xA9";
const std::string kDots = "\xE2\x80\xA6";

}  // namespace

TEST(ShownName, OneLineNoDirectionControlsIsolatedAndElided) {
    struct Case {
        const char* name;
        std::string input;
        size_t max;
        std::string shown;
    } cases[] = {
        {"an ordinary name is unchanged", "王芳 Wang", 32, "王芳 Wang"},
        {"a right-to-left override cannot reverse what follows", "客服\xE2\x80\xAEgnp.exe", 32,
         "客服" + kMark + "gnp.exe"},
        {"embeddings, isolates and their ends",
         "\xE2\x80\xAA"
         "a\xE2\x81\xA7"
         "b\xE2\x80\xAC",
         32, kMark + "a" + kMark + "b" + kMark},
        {"line breaks and controls become blanks",
         "a\nb\r\tc\x1b"
         "d\xC2\x85"
         "e\xE2\x80\xA8",
         32, "a b  c d e "},
        {"a right-to-left name stands isolated", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1", 32,
         kFsi + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1" + kPdi},
        {"a right-to-left mark isolates too", "ab\xE2\x80\x8F", 32, kFsi + "ab\xE2\x80\x8F" + kPdi},
        {"invalid bytes become the mark",
         "a\xFF\xC0\xAF"
         "b",
         32, "a" + kMark + kMark + kMark + "b"},
        {"a long name keeps head and tail", "abcdefghij", 6, "abc" + kDots + "ij"},
        {"characters are counted, not bytes", "一二三四五六七八", 5, "一二" + kDots + "七八"},
        {"exactly the limit is not cut", "abcde", 5, "abcde"},
        {"no limit", std::string(5000, 'x'), 0, std::string(5000, 'x')},
        {"elided inside its isolate",
         "\xD7\xA9"
         "abcdefgh",
         4,
         kFsi +
             "\xD7\xA9"
             "a" +
             kDots + "h" + kPdi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownName(c.input, c.max), c.shown);
    }
    // The form every widget shows: whole, on one line.
    EXPECT_EQ(FullShownName(std::string(300, 'y')), std::string(300, 'y'));
    EXPECT_EQ(FullShownName("a\nb"), "a b");
}

TEST(Utf8Prefix, CutsOnACharacterBoundary) {
    struct Case {
        const char* name;
        std::string input;
        size_t max;
        std::string kept;
    };
    const std::string han = "\xE4\xB8\x80";        // 一, three bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
    const Case cases[] = {
        {"ASCII is cut at the limit", "abcdefgh", 5, "abcde"},
        {"exactly the limit is kept whole", "abcde", 5, "abcde"},
        {"shorter than the limit", "ab", 5, "ab"},
        {"a multi-byte character at the cut stays whole", "ab" + han + han, 3, "ab" + han},
        {"multi-byte characters count once", han + han + han + han, 2, han + han},
        {"four-byte characters count once", emoji + emoji + "x", 2, emoji + emoji},
        {"more bytes than the limit but fewer characters", han + han, 4, han + han},
        {"a run of stray continuation bytes is still bounded", std::string(40, '\x80'), 3,
         std::string(3 * 4, '\x80')},
        {"a lead byte without its continuation counts once",
         "\xE4"
         "abc",
         2,
         "\xE4"
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(Utf8Prefix(c.input, c.max)), c.kept);
    }
}
