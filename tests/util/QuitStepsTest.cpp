#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>

#include "platform/QuitRequest.h"
#include "support/LogText.h"
#include "util/QuitSteps.h"

namespace {

// The steps of the end are logged only after a request to end the program, each with the
// milliseconds since that request, in the form bench/measure_console.py reads. The request
// stays marked for the rest of the process, so the check runs in a child process of its own.
TEST(QuitSteps, AreLoggedOnlyAfterARequestWithTheirMilliseconds) {
    EXPECT_EXIT(
        {
            if (!Kestrum::Test::StartLogAnew()) std::exit(2);
            Kestrum::Velquin::LogQuitStep("too early");
            if (Kestrum::Platform::MillisecondsSinceQuitRequest() != -1) std::exit(3);
            Kestrum::Platform::MarkQuitRequested();
            Kestrum::Velquin::LogQuitStep("window closing");
            Kestrum::Platform::MarkQuitRequested();  // a second request counts from the first
            Kestrum::Velquin::LogQuitStep("settings written");
            const std::string log = Kestrum::Test::LogText();
            if (log.find("too early") != std::string::npos) std::exit(4);
            const std::regex step(R"(\]  Quit   (window closing|settings written) \+(\d+) ms\r\n)");
            int found = 0;
            for (auto it = std::sregex_iterator(log.begin(), log.end(), step);
                 it != std::sregex_iterator(); ++it) {
                if (std::stoi((*it)[2]) > 60000) std::exit(5);
                ++found;
            }
            std::exit(found == 2 ? 0 : 6);
        },
        testing::ExitedWithCode(0), "");
}

// The end runs every step although some fail, logs each failure with its step's name, and
// ends the process with its code all the same, without the exit handlers.
TEST(QuitSteps, TheEndRunsEveryStepAndEndsWithItsCodeWhateverAStepThrows) {
    EXPECT_EXIT(
        {
            if (!Kestrum::Test::StartLogAnew()) std::exit(2);
            // An exit handler would turn the end into a normal one with code 0.
            std::atexit([] { std::_Exit(0); });
            Kestrum::Velquin::EndAfterSteps(
                "SessionExit",
                {{"logout", [] { throw std::runtime_error("server gone"); }},
                 {"server detector", [] { throw 7; }},
                 {"settings",
                  [] {
                      const std::string log = Kestrum::Test::LogText();
                      const bool both =
                          log.find("logout: server gone") != std::string::npos &&
                          log.find("server detector: unknown exception") != std::string::npos;
                      std::fputs(both ? "last step ran after both failures logged\n"
                                      : "last step ran, a failure not logged\n",
                                 stderr);
                  }}},
                1);
        },
        testing::ExitedWithCode(1), "last step ran after both failures logged");
}

}  // namespace
