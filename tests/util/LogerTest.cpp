#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

using Kestrum::Velquin::Loger;

namespace Kestrum::Velquin {
// Failure messages show the escaped text itself.
void PrintTo(const EscapedText& text, std::ostream* os) {
    *os << testing::PrintToString(std::string(text.View()));
}
}  // namespace Kestrum::Velquin

TEST(Loger, LineLayoutAndLabels) {
    struct Case {
        int type;
        const char* line;
    } cases[] = {
        {0, "D  [debug]  T::M   text"},  {1, "D  [warn]  T::M   text"},
        {2, "D  [error]  T::M   text"},  {1000, "D  [error]  T::M   text"},
        {-1, "D  [error]  T::M   text"}, {3, "D    T::M   text"},
    };
    for (const auto& c : cases) EXPECT_EQ(Loger::FormatLine("D", c.type, "T::M", "text"), c.line);
}

TEST(Loger, WritesWholeLinesAndDropsNegativeTypes) {
    Kestrum::Test::TempProgramFolder dir;
    {
        Loger log(dir.File("log.log"));
        log.Log(1000, "WinMain", "2014.6.10 16:30");
        log.Log(-2, "X", "never");
        log.Log(-1, "X", "always");
        log.Log(7, "X", "first\nsecond");
    }
    std::string text = dir.Read("log.log");
    EXPECT_EQ(text.find("never"), std::string::npos);
    EXPECT_NE(text.find("  [error]  WinMain   2014.6.10 16:30\r\n"), std::string::npos);
    EXPECT_NE(text.find("  [error]  X   always\r\n"), std::string::npos);
    EXPECT_NE(text.find("    X   first\\nsecond\r\n"), std::string::npos);
}

TEST(Loger, EscapesControlCharactersOfEveryValue) {
    struct Case {
        const char* name;
        std::string text;
        const char* written;
    } cases[] = {
        {"plain text is written as it is", "客服 abc \\ x", nullptr},
        {"line ends", "a\nb\r\nc", "a\\nb\\r\\nc"},
        {"tab and escape", "\t\x1b[31mred", "\\t\\x1b[31mred"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 next line",
         "a\xC2\x85"
         "b",
         "a\\u0085b"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\\u2028b\\u2029"},
        {"other characters of the same lead bytes stay", "\xC2\xA0\xE2\x80\x94", nullptr},
        {"a lead byte at the end stays", "a\xC2", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto escaped = Loger::EscapeControls(c.text);
        if (c.written) {
            ASSERT_TRUE(escaped.has_value());
            EXPECT_EQ(*escaped, c.written);
        } else {
            EXPECT_FALSE(escaped.has_value());
        }
    }
}

// The vector register widths the escaping can use; each is checked where the processor has
// it (a wider one falls back to the widest it has), and 0 is the way without any.
constexpr size_t kRegisterBytes[] = {64, 32, 16, 0};

// Long texts are scanned and copied a block at a time: every escape is found wherever it
// stands (at the edges of a block, across one, in the tail after the last whole block, as
// the very last byte), also behind an earlier escape that has shifted the output, and the
// bytes that only look like the start of one are copied as they are.
TEST(Loger, EscapesControlCharactersAnywhereInALongText) {
    struct Piece {
        std::string raw;
        const char* written;  // null: not a control character
    } pieces[] = {
        {"\r\n", "\\r\\n"},
        {"\n\r", "\\n\\r"},
        {std::string(1, '\0'), "\\x00"},
        {"\x01", "\\x01"},
        {"\x1f", "\\x1f"},
        {"\x7f", "\\x7f"},
        {"\xC2\x80", "\\u0080"},
        {"\xC2\x9F", "\\u009f"},
        {"\xE2\x80\xA8", "\\u2028"},
        {"\xE2\x80\xA9", "\\u2029"},
        {"\xE2\x80\x94", nullptr},  // an em dash
        {"\xE2\x80\xAA", nullptr},  // the character after the separators
        {"\xE2\x81\xA8", nullptr},
        {"\xC2\xA0", nullptr},  // the character after the C1 ones
        {"\xC2\xA9", nullptr},  // a copyright sign
        {"\x80\xA8", nullptr},  // the rest of a separator without its lead byte
        {" ", nullptr},
        {"~", nullptr},
    };
    std::string filler;
    while (filler.size() < 400)
        filler += "<m tp=\"813\">您好 abc</m>0123456789abcdefghijklmnopqrstuvwxyz";
    for (const auto& piece : pieces) {
        // Alone, and behind an escape at the start that shifts all that follows.
        for (const std::string lead : {"", "\t"}) {
            for (size_t at = 0; at <= 300; ++at) {
                for (const size_t registerBytes : kRegisterBytes) {
                    SCOPED_TRACE(testing::PrintToString(lead + piece.raw) + " at " +
                                 std::to_string(at) + " in registers of " +
                                 std::to_string(registerBytes));
                    const std::string head = lead + filler.substr(0, at);
                    const std::string tail = filler.substr(0, 300 - at);
                    const auto escaped =
                        Loger::EscapeControls(head + piece.raw + tail, registerBytes);
                    const std::string writtenHead = lead.empty() ? head : "\\t" + head.substr(1);
                    if (piece.written) {
                        ASSERT_TRUE(escaped.has_value());
                        EXPECT_EQ(*escaped, writtenHead + piece.written + tail);
                    } else if (lead.empty()) {
                        EXPECT_FALSE(escaped.has_value());
                    } else {
                        ASSERT_TRUE(escaped.has_value());
                        EXPECT_EQ(*escaped, writtenHead + piece.raw + tail);
                    }
                }
            }
        }
    }
}

// Runs of escapes, long enough to outgrow the room first made for the escaped text, and
// texts that end within a character that looks like the start of one.
TEST(Loger, EscapesRunsOfControlCharacters) {
    const auto times = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    std::string allC0, allC0Written;
    for (int round = 0; round < 40; ++round) {
        for (int c = 0; c <= 0x20; ++c) {
            const int code = c == 0x20 ? 0x7F : c;
            allC0 += static_cast<char>(code);
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", code);
            allC0Written += code == '\n'   ? "\\n"
                            : code == '\r' ? "\\r"
                            : code == '\t' ? "\\t"
                                           : escape;
        }
    }
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    } cases[] = {
        {"line ends", times("\r\n", 500), times("\\r\\n", 500)},
        {"every C0 character and DEL", allC0, allC0Written},
        {"C0 characters that are four bytes each when written", times("\x01", 3000),
         times("\\x01", 3000)},
        {"C1 characters", times("\xC2\x85", 400), times("\\u0085", 400)},
        {"separators", times("\xE2\x80\xA8", 300), times("\\u2028", 300)},
        {"a line end in every few bytes", times("ab\r\n", 200), times("ab\\r\\n", 200)},
        {"a lead byte cut off at the end", times("\t\xC2\x85", 40) + "\xE2\x80",
         times("\\t\\u0085", 40) + "\xE2\x80"},
        {"a long text cut within a separator", times("x", 200) + "\n" + times("y", 200) + "\xE2",
         times("x", 200) + "\\n" + times("y", 200) + "\xE2"},
        {"a long text ending in a control character", times("z", 300) + "\x7f",
         times("z", 300) + "\\x7f"},
    };
    for (const auto& c : cases) {
        for (const size_t registerBytes : kRegisterBytes) {
            SCOPED_TRACE(std::string(c.name) + " in registers of " + std::to_string(registerBytes));
            const auto escaped = Loger::EscapeControls(c.text, registerBytes);
            ASSERT_TRUE(escaped.has_value());
            EXPECT_EQ(*escaped, c.written);
        }
    }
}

// A value from the server cannot split its line or forge one; a secret in it is still
// masked by the caller's mask, and the mask still finds it.
TEST(Loger, AServerValueStaysOneLine) {
    Kestrum::Test::TempProgramFolder dir;
    {
        Loger log(dir.File("log.log"));
        log.Warn("Channel\nTag", "name=x\n2026-01-01 00:00:00  [error]  Fake   forged\x1b[2K");
        log.Debug("T", Kestrum::Velquin::MaskSecrets("u?a=1\n&password=hunter2&b=2"));
    }
    const std::string text = dir.Read("log.log");
    size_t lines = 0;
    for (size_t pos = 0; (pos = text.find('\n', pos)) != std::string::npos; ++pos) ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(text.find("  [warn]  Channel\\nTag   name=x\\n2026-01-01 00:00:00  [error]  Fake   "
                        "forged\\x1b[2K\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("u?a=1\\n&password=***&b=2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
}

TEST(Loger, DeletesAFileOfSixteenMebibytesAtStart) {
    Kestrum::Test::TempProgramFolder dir;
    for (std::uintmax_t size : {Loger::kMaxSize - 1, Loger::kMaxSize}) {
        dir.Write("log.log", "");
        std::filesystem::resize_file(dir.File("log.log"), size);
        {
            Loger log(dir.File("log.log"));
            log.Debug("T", "x");
        }
        auto after = std::filesystem::file_size(dir.File("log.log"));
        if (size < Loger::kMaxSize)
            EXPECT_GT(after, size) << "a smaller file is kept and appended to";
        else
            EXPECT_LT(after, 100u) << "the full-size file is deleted";
    }
}

// A peer that answers every poll with megabytes must not fill the disk: the file starts
// anew once it has reached its limit, and a text over 1 MiB is written as its first MiB
// and its length, so the file never holds more than the limit and one line.
TEST(Loger, StaysUnderItsLimitWhileRunningAndCutsHugeTexts) {
    Kestrum::Test::TempProgramFolder dir;
    const std::string huge = std::string(Loger::kMaxTextBytes - 1, 'a') + "\xE4\xBD\xA0tail";
    {
        Loger log(dir.File("log.log"));
        for (int i = 0; i < 40; ++i) {
            log.Warn("ReceivingLiveMessageAgent.ReceiveLiveMessage", huge);
            ASSERT_LT(std::filesystem::file_size(dir.File("log.log")),
                      Loger::kMaxSize + Loger::kMaxTextBytes + 200)
                << i;
        }
        log.Debug("T", "last line");
    }
    const std::string text = dir.Read("log.log");
    EXPECT_NE(text.find("last line\r\n"), std::string::npos);
    // The cut falls before the three bytes of the character that crosses the first MiB.
    const std::string cut =
        std::string(Loger::kMaxTextBytes - 1, 'a') + Loger::CutNote(huge.size());
    EXPECT_NE(text.find("ReceiveLiveMessage   " + cut + "\r\n"), std::string::npos);
    EXPECT_EQ(text.find("tail"), std::string::npos);
    EXPECT_NE(Loger::CutNote(huge.size()).find(std::to_string(huge.size())), std::string::npos);

    // A file just under the limit at start is appended to; the line after the one that
    // made it reach the limit begins a new file.
    dir.Write("log.log", "");
    std::filesystem::resize_file(dir.File("log.log"), Loger::kMaxSize - 10);
    {
        Loger log(dir.File("log.log"));
        log.Debug("T", "x");
        EXPECT_GT(std::filesystem::file_size(dir.File("log.log")), Loger::kMaxSize);
        log.Debug("T", "y");
    }
    EXPECT_LT(std::filesystem::file_size(dir.File("log.log")), 100u);
}

TEST(Loger, LinesOfTwoThreadsNeverInterleave) {
    Kestrum::Test::TempProgramFolder dir;
    {
        Loger log(dir.File("log.log"));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 500; ++i)
                    log.Debug("T" + std::to_string(t), std::string(200, 'a' + t));
            });
        for (auto& th : threads) th.join();
    }
    std::string text = dir.Read("log.log");
    size_t lines = 0, pos = 0;
    while ((pos = text.find("\r\n", pos)) != std::string::npos) {
        size_t start = text.rfind('\n', pos - 1);
        std::string line = text.substr(start == std::string::npos ? 0 : start + 1,
                                       pos - (start == std::string::npos ? 0 : start + 1));
        char c = line.back();
        EXPECT_EQ(line.substr(line.size() - 200), std::string(200, c));
        ++lines;
        pos += 2;
    }
    EXPECT_EQ(lines, 2000u);
}

TEST(SecretMask, MasksSecretValuesOnly) {
    using Kestrum::Velquin::MaskSecrets;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/OperatorServer?cmd=301&companyID=1&password=abc&hashcode=f00&ty=common",
         "/OperatorServer?cmd=301&companyID=1&password=***&hashcode=***&ty=common"},
        {"cmd=323&oldPassword=a%26b&newPassword=x", "cmd=323&oldPassword=***&newPassword=***"},
        {"Cookie:JSESSIONID=ABC-123", "Cookie:JSESSIONID=***"},
        {"/x.jsp;jsessionid=abc?y=1", "/x.jsp;jsessionid=***?y=1"},
        {"cmd=3012&Operator=o&HttpSession=S1&visitorID=v",
         "cmd=3012&Operator=o&HttpSession=***&visitorID=v"},
        {"passenger=1&tokens=2", "passenger=1&tokens=2"},
        {"a page: no keys here; token =x password", "a page: no keys here; token =x password"},
        {"end&password", "end&password"},
        {"cmd=301&password=Xab;cd?eY&status=1", "cmd=301&password=***&status=1"},
        {"line\nJSESSIONID=X1\ttoken=t>vcode=v", "line\nJSESSIONID=***\ttoken=***>vcode=***"},
        {"<a href=\"/x.jsp;jsessionid=S9;p=1?q\">", "<a href=\"/x.jsp;jsessionid=***;p=1?q\">"},
        {"a_password=1 xtoken=2 9pass=3", "a_password=1 xtoken=2 9pass=3"},
        // Longer than the blocks of the search: keys and values across their borders.
        {"/OperatorServer?cmd=304&a=1&b=2&password=a-value-longer-than-sixteen-bytes"
         "&token=t&c=3&d=4&e=5 sessionID=S&x==y",
         "/OperatorServer?cmd=304&a=1&b=2&password=***&token=***&c=3&d=4&e=5 sessionID=***"
         "&x==y"},
        {"0123456789abcde=vcode=v&0123456789abcdef&jsessionid=J",
         "0123456789abcde=vcode=***&0123456789abcdef&jsessionid=***"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.in), c.out);
}

TEST(SecretMask, MasksTheTextOfSecretElements) {
    using Kestrum::Velquin::MaskSecretElements;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<r><sessionid>S-1</sessionid><accurateResult><question>q</question></accurateResult></r>",
         "<r><sessionid>***</sessionid><accurateResult><question>q</question></accurateResult></"
         "r>"},
        {"<r><SessionID a=\"1\">x</SessionID><token/><pass>p",
         "<r><SessionID a=\"1\">***</SessionID><token/><pass>***"},
        {"<r><sessionidx>keep</sessionidx><b>sessionid</b></r>",
         "<r><sessionidx>keep</sessionidx><b>sessionid</b></r>"},
        {"no markup", "no markup"},
        {"<sessionid", "<sessionid"},
        {"", ""},
        // The whole content up to the end tag, whatever it holds.
        {"<r><sessionid><![CDATA[S2]]></sessionid><sessionid><!-- c -->S3</sessionid></r>",
         "<r><sessionid><![CDATA[***]]></sessionid><sessionid>***</sessionid></r>"},
        {"<r><token><v>T</v></token><x/></r>", "<r><token>***</token><x/></r>"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecretElements(c.in), c.out) << c.in;

    // A reply masks both forms: elements and attributes named like the keys.
    EXPECT_EQ(Kestrum::Velquin::MaskReply("<r><sessionid>S</sessionid><m sessionid=\"S4\" "
                                          "a=\"1\"/></r>"),
              "<r><sessionid>***</sessionid><m sessionid=\"***\" a=\"1\"/></r>");
}

// Only the value itself is replaced: whatever ends it, and the text after it, stays.
TEST(SecretMask, MasksExactlyTheValue) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"cookie line", "JSESSIONID=ABC-123; Path=/; HttpOnly", "JSESSIONID=***; Path=/; HttpOnly"},
        {"cookie without blank", "Cookie:JSESSIONID=S1;lang=zh", "Cookie:JSESSIONID=***;lang=zh"},
        {"cookie value ending the text", "token=t0k;", "token=***;"},
        {"query value", "/OperatorServer?cmd=303&sessionID=S1&lastMsgTime=-1",
         "/OperatorServer?cmd=303&sessionID=***&lastMsgTime=-1"},
        {"password holding ; and ?", "password=a;b?c&x=1", "password=***&x=1"},
        {"double-quoted attribute", "<m tp=\"813\" sessionid=\"S-1\" a=\"1\"/>",
         "<m tp=\"813\" sessionid=\"***\" a=\"1\"/>"},
        {"single-quoted attribute", "<m sessionid='S-1'/>", "<m sessionid='***'/>"},
        {"quoted value with blanks", "<m token=\"a b c\"/>", "<m token=\"***\"/>"},
        {"empty quoted value", "<m token=\"\"/>", "<m token=\"***\"/>"},
        {"attribute followed by the chat line", "<m tp=\"813\" sessionid=\"S-1\">hello there</m>",
         "<m tp=\"813\" sessionid=\"***\">hello there</m>"},
        {"unquoted value inside an attribute", "<a href=\"/x?token=T1\">link</a>",
         "<a href=\"/x?token=***\">link</a>"},
        {"unclosed quote", "<m token=\"abc/>next", "<m token=\"***>next"},
        {"value at the end of the text", "a=1&vcode=1234", "a=1&vcode=***"},
        {"value followed by text", "pass=xyz please", "pass=*** please"},
    };
    for (const auto& c : cases) EXPECT_EQ(Kestrum::Velquin::MaskSecrets(c.in), c.out) << c.name;

    struct Element {
        const char* name;
        const char* in;
        const char* out;
    } elements[] = {
        {"element", "<r><sessionid>S-1</sessionid>after</r>",
         "<r><sessionid>***</sessionid>after</r>"},
        {"CDATA", "<r><token><![CDATA[T]]></token></r>", "<r><token><![CDATA[***]]></token></r>"},
        {"element without end tag", "<r><pass>p<x/>", "<r><pass>***<x/>"},
        {"element ending the text", "<r><pass>p", "<r><pass>***"},
    };
    for (const auto& c : elements) EXPECT_EQ(Kestrum::Velquin::MaskReply(c.in), c.out) << c.name;
}

// A reply with nothing to mask is served as it is, without a copy; one with a secret is
// masked once, elements and attributes alike.
TEST(SecretMask, MaskedTextCopiesOnlyWhatItMasks) {
    const std::string plain = "<msgs><m tp=\"813\" tm=\"1\" fid=\"v\">hi</m></msgs>";
    const Kestrum::Velquin::MaskedText same(plain);
    EXPECT_FALSE(same.Masked());
    EXPECT_EQ(same.Text().data(), plain.data());
    EXPECT_TRUE(same.IsOf(plain));
    EXPECT_FALSE(same.IsOf(std::string_view(plain).substr(1)));

    const std::string secret = "<msgs><sessionid>S</sessionid><m sessionid=\"S\"/></msgs>";
    const Kestrum::Velquin::MaskedText masked(secret);
    EXPECT_TRUE(masked.Masked());
    EXPECT_EQ(masked.Text(), "<msgs><sessionid>***</sessionid><m sessionid=\"***\"/></msgs>");
}

// A reply is looked over for the letters of a key before it is masked: wherever a key
// stands (every key, in any letter case, as a value, an attribute, an element or the bare
// remote-assistance form, at every place in and across the blocks of that look), the reply
// is masked exactly as the full masking does it.
TEST(SecretMask, MaskedTextMissesNoKeyAnywhere) {
    using Kestrum::Velquin::MaskSecretElements;
    using Kestrum::Velquin::MaskSecrets;
    const std::string keys[] = {"password",    "oldPassword", "newPassword", "hashcode",
                                "token",       "vcode",       "pass",        "sessionID",
                                "HttpSession", "jsessionid"};
    auto cased = [](std::string text, int how) {
        for (char& c : text)
            if (how == 1 && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
            else if (how == 2 && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        return text;
    };
    std::vector<std::string> forms;
    for (const std::string& key : keys) {
        for (int how = 0; how < 3; ++how) {
            const std::string k = cased(key, how);
            forms.push_back("&" + k + "=v1&");
            forms.push_back("<m " + k + "=\"v2\"/>");
            forms.push_back("<" + k + ">v3</" + k + ">");
        }
    }
    forms.push_back("&remotoidQUJD&");
    const std::string filler = "<m tp=\"817\" tm=\"1\" url=\"http://a.example/p?q=1\"/>";
    for (const std::string& form : forms) {
        for (size_t at = 0; at <= 34; ++at) {
            const std::string text = filler.substr(0, at) + form + filler.substr(0, 40 - at);
            const std::string full = MaskSecrets(MaskSecretElements(text));
            const Kestrum::Velquin::MaskedText masked(text);
            EXPECT_EQ(masked.Masked(), full != text) << text;
            EXPECT_EQ(masked.Text(), full) << text;
        }
    }
}
