#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/CrashReport.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"
#include "support/TestSupport.h"

using namespace Kestrum::Platform;

TEST(CrashReport, NameIsLocalDateAndTime) {
    std::tm tm{};
    tm.tm_year = 2020 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 10;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    // tm_mon counts from zero, so 2 appears as 03 in the name; tm_isdst of -1 lets mktime decide
    // daylight saving, so the wall-clock fields come back unchanged.
    EXPECT_EQ(CrashReportName(std::mktime(&tm)), "2020-03-04 10-05-07.dmp");
}

// A crash on a worker thread writes the report into the current folder and ends the
// process with the signal.
TEST(CrashReport, AFaultOnAnyThreadWritesTheReportAndEndsTheProcess) {
    Kestrum::Test::TempProgramFolder dir;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The report is written into the current folder, so the child moves into the temporary
        // folder first; exit code 3 marks a failed move.
        if (::chdir(dir.Path().c_str()) != 0) ::_exit(3);
        InstallCrashHandler();
        std::thread([] { std::raise(SIGSEGV); }).join();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    int reports = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
        auto name = e.path().filename().string();
        // The year-month-day hour-minute-second pattern takes 19 characters, and ".dmp" adds 4,
        // giving 23.
        if (name.size() == 23 && name.ends_with(".dmp")) {
            ++reports;
            std::ifstream in(e.path());
            std::string first, second;
            std::getline(in, first);
            std::getline(in, second);
            EXPECT_EQ(second, "signal: 11 (SEGV)");
            auto perms = std::filesystem::status(e.path()).permissions();
            // Other users must not be able to read the report.
            EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
        }
    }
    EXPECT_EQ(reports, 1);
}

TEST(SingleInstanceLock, SecondHolderOfTheSameNameIsRefused) {
    const std::string name = "http://127.0.0.1:1/velquin6.6-" + std::to_string(::getpid());
    SingleInstanceLock first, second, other;
    EXPECT_TRUE(first.Acquire(name));
    EXPECT_FALSE(second.Acquire(name));
    EXPECT_TRUE(other.Acquire(name + "x")) << "another server address runs beside it";
    first.Release();
    EXPECT_TRUE(second.Acquire(name));
}

TEST(Dialogs, RecordingFakeAnswersAndRecords) {
    auto fake = std::make_unique<RecordingDialogs>();
    auto* raw = fake.get();
    raw->answer = Box::kIdCancel;
    SetDialogs(std::move(fake));
    EXPECT_EQ(GetDialogs().MessageBox("t", "c", Box::kOkCancel, false), Box::kIdCancel);
    ASSERT_EQ(raw->shown.size(), 1u);
    EXPECT_EQ(raw->shown[0].text, "t");
    // Clears the process-wide dialogs so later tests do not get this fake.
    SetDialogs(nullptr);
}
