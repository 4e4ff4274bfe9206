// The console's binding to the first processor: it covers every thread, old and new, and its
// release, also from a signal handler, gives every thread back what it had; the list the
// web engine's helper launcher reads.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/ProcessorBinding.h"

using namespace Kestrum::Platform;

namespace {

std::string ListOf(pid_t tid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(tid, sizeof set, &set) != 0) return "?";
    return ProcessorListText(set);
}

pid_t ThisThread() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// A thread that tells its ID and waits until it is let go.
class Parked {
public:
    Parked()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              tid_ = ThisThread();
              cv_.notify_all();
              cv_.wait(lock, [this] { return go_; });
          }) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return tid_ != 0; });
    }
    ~Parked() {
        {
            std::lock_guard lock(mutex_);
            go_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    pid_t Tid() const { return tid_; }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    pid_t tid_ = 0;
    bool go_ = false;
    std::thread thread_;
};

}  // namespace

TEST(ProcessorList, ReadAndWrittenAsTheKernelListsThem) {
    struct Row {
        const char* text;
        bool ok;
        const char* written;  // the set read, written again
    };
    const Row rows[] = {
        {"0", true, "0"},
        {"0-7", true, "0-7"},
        {"0-3,6", true, "0-3,6"},
        {"1,3,5-6", true, "1,3,5-6"},
        {"3,1-2", true, "1-3"},
        {"5-5", true, "5"},
        // Not such a list: nothing is read.
        {"", false, ""},
        {"a", false, ""},
        {"3-1", false, ""},
        {"0,", false, ""},
        {",1", false, ""},
        {"0-", false, ""},
        {"1 2", false, ""},
        {"1024", false, ""},
        {"0-1024", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        cpu_set_t set;
        EXPECT_EQ(ReadProcessorList(row.text, set), row.ok);
        EXPECT_EQ(ProcessorListText(set), row.written);
    }
}

namespace {
void ReleaseOnSignal(int) {
    ReleaseProcessorBinding();
}
}  // namespace

// Threads that ran before the binding are bound with the one that binds, threads started
// later inherit it, and a release (here from a signal handler, as at SIGTERM) gives every
// one of them the processors the process had.
TEST(ProcessorBinding, BindsEveryThreadAndAReleaseGivesThemAllBack) {
    const std::string whole = ListOf(0);
    if (whole == "0" || whole.rfind("0", 0) != 0)
        GTEST_SKIP() << "needs the first processor and another one, has " << whole;
    EXPECT_EQ(UnboundProcessorList(), whole);

    Parked before;
    EXPECT_EQ(ListOf(before.Tid()), whole);
    ASSERT_TRUE(BindToFirstProcessor());
    Parked after;
    EXPECT_EQ(ListOf(0), "0");
    EXPECT_EQ(ListOf(before.Tid()), "0");
    EXPECT_EQ(ListOf(after.Tid()), "0");
    EXPECT_EQ(UnboundProcessorList(), whole);

    struct sigaction sa {
    }, old{};
    sa.sa_handler = ReleaseOnSignal;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &sa, &old), 0);
    std::raise(SIGUSR1);
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(ListOf(0), whole);
    EXPECT_EQ(ListOf(before.Tid()), whole);
    EXPECT_EQ(ListOf(after.Tid()), whole);
    Parked released;
    EXPECT_EQ(ListOf(released.Tid()), whole);

    // A second binding and release do the same.
    ASSERT_TRUE(BindToFirstProcessor());
    EXPECT_EQ(ListOf(before.Tid()), "0");
    ReleaseProcessorBinding();
    EXPECT_EQ(ListOf(before.Tid()), whole);
    EXPECT_EQ(ListOf(0), whole);
}
