// The quit signals: each marks the request and wakes the loop, and the interrupted code
// finds errno as it left it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/QuitRequest.h"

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

}  // namespace
}  // namespace Kestrum::Platform
