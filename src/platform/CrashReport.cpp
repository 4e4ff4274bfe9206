/*
 * Writes a crash report file named after the local time, both from a handler for fatal signals and
 * on request for failures the program catches. The signal path avoids calls that are not
 * async-signal-safe: the local-time offset is read ahead into g_utcOffset, the date is computed by
 * hand, and text and numbers go out through raw write calls. InstallCrashHandler must run first;
 * it also warms up backtrace and sets an alternate stack so the handler can still run after a
 * stack overflow.
 */
#include "platform/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace Kestrum::Platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Seconds east of UTC, read when the handler is installed: the handler must not call
// localtime (not async-signal-safe), so it turns UTC into local time by this offset.
std::atomic<long> g_utcOffset{0};
// Set by the first fatal signal, so a second one, on another thread or from inside the handler,
// skips the report and goes straight to the default action.
std::atomic<bool> g_inHandler{false};

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm); signal-safe.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    // Traced for day 0: z becomes 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, so d is 1, m
    // is 1 and y is 1969 + 1, giving 1970-01-01.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

void Put2(char* p, unsigned v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// "yyyy-mm-dd hh-mm-ss.dmp" into buf (24 bytes with the NUL), without library calls.
void FormatName(long long localSeconds, char* buf) {
    long long days = localSeconds / 86400;
    long long rem = localSeconds % 86400;
    // Division truncates toward zero, so a moment before the epoch needs this step: -1 gives days
    // -1 and rem 86399, that is 1969-12-31 23-59-59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    unsigned yy = static_cast<unsigned>(y);
    buf[0] = static_cast<char>('0' + yy / 1000 % 10);
    buf[1] = static_cast<char>('0' + yy / 100 % 10);
    Put2(buf + 2, yy % 100);
    buf[4] = '-';
    Put2(buf + 5, m);
    buf[7] = '-';
    Put2(buf + 8, d);
    buf[10] = ' ';
    Put2(buf + 11, static_cast<unsigned>(rem / 3600));
    buf[13] = '-';
    Put2(buf + 14, static_cast<unsigned>(rem / 60 % 60));
    buf[16] = '-';
    Put2(buf + 17, static_cast<unsigned>(rem % 60));
    memcpy(buf + 19, ".dmp", 5);
}

void WriteText(int fd, const char* s) {
    size_t n = strlen(s);
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

void WriteNumber(int fd, long long v) {
    char buf[24];
    int i = 23;
    buf[i] = 0;
    bool neg = v < 0;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing; 24 bytes
    // hold its 19 digits, the sign and the NUL.
    unsigned long long u =
        neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        buf[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (neg) buf[--i] = '-';
    WriteText(fd, buf + i);
}

int OpenReport(char* name) {
    FormatName(static_cast<long long>(::time(nullptr)) + g_utcOffset.load(), name);
    return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void WriteBacktrace(int fd) {
    void* frames[64];
    int n = ::backtrace(frames, 64);
    WriteText(fd, "backtrace:\n");
    ::backtrace_symbols_fd(frames, n, fd);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    if (!g_inHandler.exchange(true)) {
        char name[32];
        int fd = OpenReport(name);
        if (fd >= 0) {
            WriteText(fd, "Velquin crash report\nsignal: ");
            WriteNumber(fd, sig);
            WriteText(fd, " (");
            // sigabbrev_np gives null for a number it does not know, so "?" is written instead.
            WriteText(fd, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
            WriteText(fd, ")\naddress: ");
            WriteNumber(fd, static_cast<long long>(
                                reinterpret_cast<intptr_t>(info ? info->si_addr : nullptr)));
            WriteText(fd, "\nthread: ");
            WriteNumber(fd, static_cast<long long>(::gettid()));
            WriteText(fd, "\n");
            WriteBacktrace(fd);
            ::close(fd);
        }
    }
    // End with the signal itself, without any further handler.
    struct sigaction dfl {};
    // The handler was installed without SA_NODEFER, so the raised signal stays blocked until the
    // handler returns and then ends the process with the default action.
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

long CurrentUtcOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

}  // namespace

std::string CrashReportName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buf[32];
    FormatName(static_cast<long long>(when) + local.tm_gmtoff, buf);
    return buf;
}

void InstallCrashHandler() {
    g_utcOffset = CurrentUtcOffset();
    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    // An alternate stack, so a stack overflow can still be reported.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
}

std::string WriteCrashReport(const std::string& what) {
    // Outside a signal handler the offset can be read fresh, so a report written after a
    // daylight-saving change still names the local time of that moment.
    g_utcOffset = CurrentUtcOffset();
    char name[32];
    int fd = OpenReport(name);
    if (fd < 0) return {};
    WriteText(fd, "Velquin crash report\nfailure: ");
    WriteText(fd, what.c_str());
    WriteText(fd, "\nthread: ");
    WriteNumber(fd, static_cast<long long>(::gettid()));
    WriteText(fd, "\n");
    WriteBacktrace(fd);
    ::close(fd);
    return name;
}

}  // namespace Kestrum::Platform
