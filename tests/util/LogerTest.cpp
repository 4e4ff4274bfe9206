#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

using Kestrum::Velquin::Loger;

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
    EXPECT_NE(text.find("    X   first\nsecond\r\n"), std::string::npos);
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
        {"line\nJSESSIONID=X1\ttoken=t>vcode=v", "line\nJSESSIONID=***\ttoken=***"},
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
         "<r><sessionid>***</sessionid><sessionid>***</sessionid></r>"},
        {"<r><token><v>T</v></token><x/></r>", "<r><token>***</token><x/></r>"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecretElements(c.in), c.out) << c.in;

    // A reply masks both forms: elements and attributes named like the keys.
    EXPECT_EQ(Kestrum::Velquin::MaskReply("<r><sessionid>S</sessionid><m sessionid=\"S4\" "
                                          "a=\"1\"/></r>"),
              "<r><sessionid>***</sessionid><m sessionid=*** a=\"1\"/></r>");
}
