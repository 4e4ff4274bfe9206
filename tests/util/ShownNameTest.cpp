/*
 * Checks two name helpers. FullShownName turns arbitrary bytes into one displayable line,
 * replacing direction controls and invalid bytes with U+FFFD, turning breaks and controls into
 * blanks, isolating right-to-left text between FSI and PDI, and never cutting length. Utf8Prefix
 * keeps at most a given number of characters, counting each multi-byte sequence once.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/ShownName.h"

using Kestrum::Velquin::FullShownName;
using Kestrum::Velquin::Utf8Prefix;

namespace {

// U+FFFD, FSI and PDI as UTF-8.
const std::string kMark = "\xEF\xBF\xBD";
const std::string kFsi = "\xE2\x81\xA8";
const std::string kPdi = "\xE2\x81\xA9";

}  // namespace

// Several inputs are split into adjacent literals because a hex escape runs on through following
// hex digits: "\x1bd" would be one escape, not ESC then d. Each control becomes its own blank, so
// \r\t gives two, and each of the three invalid bytes gives its own mark.
TEST(ShownName, OneLineNoDirectionControlsIsolatedAndWhole) {
    struct Case {
        const char* name;
        std::string input;
        std::string shown;
    } cases[] = {
        {"an ordinary name is unchanged", "王芳 Wang", "王芳 Wang"},
        {"a right-to-left override cannot reverse what follows", "客服\xE2\x80\xAEgnp.exe",
         "客服" + kMark + "gnp.exe"},
        {"embeddings, isolates and their ends",
         "\xE2\x80\xAA"
         "a\xE2\x81\xA7"
         "b\xE2\x80\xAC", kMark + "a" + kMark + "b" + kMark},
        {"line breaks and controls become blanks",
         "a\nb\r\tc\x1b"
         "d\xC2\x85"
         "e\xE2\x80\xA8", "a b  c d e "},
        {"a right-to-left name stands isolated", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1",
         kFsi + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 1" + kPdi},
        {"a right-to-left mark isolates too", "ab\xE2\x80\x8F", kFsi + "ab\xE2\x80\x8F" + kPdi},
        {"invalid bytes become the mark",
         "a\xFF\xC0\xAF"
         "b", "a" + kMark + kMark + kMark + "b"},
        {"a long name stands whole", std::string(5000, 'x'), std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FullShownName(c.input), c.shown);
    }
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
    // The run of 40 continuation bytes with max 3 keeps 3 × 4 = 12 bytes, so even malformed input
    // stays within four bytes per counted character; a lone lead byte still counts as one, leaving
    // E4 then a.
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
