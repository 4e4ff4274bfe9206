// The quit signals: each marks the request and wakes the loop, and the interrupted code
// finds errno as it left it; a full wake pipe never holds the handler up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/QuitRequest.h"
#include "support/WaitLimit.h"

namespace Kestrum::Platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handlers the test program had, back at the end.
class QuitSignals : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) ::sigaction(kQuitSignals[i], nullptr, &saved_[i]);
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) ::sigaction(kQuitSignals[i], &saved_[i], nullptr);
    }

private:
    struct sigaction saved_[3]{};
};

// A wake byte that arrives, and one whose write fails (a full device): either way the
// handler leaves errno as it was, here a value no call of the handler gives.
TEST_F(QuitSignals, MarkTheRequestWakeTheLoopAndKeepErrno) {
    int wake[2];
    ASSERT_EQ(::pipe2(wake, O_NONBLOCK | O_CLOEXEC), 0);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const int wakeFd : {wake[1], full}) {
        MarkQuitOnSignals(wakeFd);
        for (const int signal : kQuitSignals) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << ", wake fd " << wakeFd);
            errno = EDOM;
            const int raised = ::raise(signal);
            const int after = errno;
            ASSERT_EQ(raised, 0);
            EXPECT_EQ(after, EDOM);
            EXPECT_TRUE(QuitWasRequested());
            char byte = 0;
            EXPECT_EQ(::read(wake[0], &byte, 1), wakeFd == full ? -1 : 1);
        }
    }
    ::close(full);
    ::close(wake[0]);
    ::close(wake[1]);
}

// The console's wake pipe, full of bytes nobody has read yet: a signal still returns at
// once (the bytes in the pipe wake the loop). The signal comes in a child process, which
// the test ends when its handler is held up.
TEST_F(QuitSignals, AFullWakePipeNeverHoldsTheHandlerUp) {
    int wake[2];
    ASSERT_TRUE(OpenQuitWakePipe(wake));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MarkQuitOnSignals(wake[1]);
        static char bytes[4096];
        const int capacity = ::fcntl(wake[1], F_GETPIPE_SZ);
        for (int filled = 0; filled < capacity;) {
            const auto n =
                ::write(wake[1], bytes, std::min<size_t>(sizeof bytes, size_t(capacity - filled)));
            if (n <= 0) break;
            filled += int(n);
        }
        ::_exit(::raise(SIGTERM) == 0 && QuitWasRequested() ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (int waitedMs = 0; (ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
                           waitedMs < Kestrum::Test::WaitLimitMs(5000);
         waitedMs += 10)
        ::usleep(10'000);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child) << "the handler was held up by the full pipe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(wake[0]);
    ::close(wake[1]);
}

}  // namespace
}  // namespace Kestrum::Platform
