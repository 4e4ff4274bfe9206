// The programs the console starts get the environment it was started with and none of its
// descriptors: what is set or opened in the console stays there. Each way of starting a
// program is taken for real, with a stand-in program that records what it got.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LoginTestSupport.h"
#include "net/CurlHttpRequest.h"
#include "platform/QuitRequest.h"
#include "platform/WorkerThread.h"
#include "support/WaitLimit.h"
#include "ui/login/DomainJoinProbe.h"
#include "ui/platform/ChildProcess.h"
#include "ui/platform/ProgramStart.h"
#include "ui/platform/QtRemoteHelpLauncher.h"
#include "ui/util/NetworkSettings.h"
#include "ui/util/OffTheRecordProfile.h"
#include "ui/util/WebPageOpener.h"

namespace Kestrum::Velquin {
namespace {

// Variables set in the console's environment after its start (as the console sets the web
// engine's flags, and the engine a GL driver's setting): one it was started without, one it
// was started with; and one it was started with that is removed later (as the toolkit
// takes a startup notice's ID).
constexpr char kAbsent[] = "VELQUIN_TEST_ABSENT";
constexpr char kGiven[] = "VELQUIN_TEST_GIVEN";
constexpr char kRemoved[] = "VELQUIN_TEST_REMOVED";

// "number -> what it names" for each descriptor open in the test program.
std::set<std::string> OpenDescriptorsOfTheTestProgram() {
    std::set<std::string> descriptors;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return descriptors;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string number = entry->d_name;
        if (number[0] == '.' || number == std::to_string(::dirfd(dir))) continue;
        char target[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + number).c_str(), target, sizeof target);
        if (n > 0) descriptors.insert(number + " -> " + std::string(target, n));
    }
    ::closedir(dir);
    return descriptors;
}

// The descriptors the test program was started with, taken before main(): whatever ran the
// test hands them on, to the test program and to what it starts; they are none of the
// console's.
const std::set<std::string> kDescriptorsAtStart = OpenDescriptorsOfTheTestProgram();

// The numbers of the signals in a mask as /proc/<pid>/status shows it (SigBlk, SigIgn: the
// bit of signal n is bit n - 1 of the hexadecimal number).
std::set<int> SignalsIn(const std::string& hex) {
    std::set<int> numbers;
    const uint64_t mask = std::stoull(hex, nullptr, 16);
    for (int signal = 1; signal <= 64; ++signal)
        if (mask & (uint64_t{1} << (signal - 1))) numbers.insert(signal);
    return numbers;
}

#if defined(__x86_64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#endif

// A system-call filter such as a container's or a sandbox's, on the calling thread and all it
// starts: close_range fails with `error`, as on a kernel without it (ENOSYS) or where the
// filter refuses it (EPERM), and every other call goes through. For a child of the test
// between fork and exec. False when the system takes no filter.
bool RefuseCloseRange(int error) {
#if defined(SYS_close_range) && (defined(__x86_64__) || defined(__aarch64__))
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    (void)error;
    return false;
#endif
}

// How the test's child that runs the starter ends before it runs it.
constexpr int kNoFilter = 120;              // the system takes no system-call filter
constexpr int kCloseRangeNotRefused = 121;  // close_range was not refused as asked
constexpr int kNotSetUp = 122;              // a descriptor could not be opened
constexpr int kNoStarter = 123;             // the starter could not be run

// Runs velquin_program_starter (a console in miniature, beside the test program) with
// `arguments`, in a child of the test, as a console that holds descriptors open at an exec
// (a pipe, a socket pair, a file at a high number), with SIGUSR1 blocked in its thread and
// SIGPIPE ignored, under a filter that refuses close_range with `error`. Its wait status.
int RunConsole(const std::vector<std::string>& arguments, int error) {
    const std::string starter = QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/velquin_program_starter"))
                                    .toStdString();
    std::vector<char*> argv{const_cast<char*>(starter.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
        int pipeEnds[2];
        int pair[2];
        if (::pipe(pipeEnds) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 ||
            ::fcntl(pipeEnds[0], F_DUPFD, 300) < 0)
            ::_exit(kNotSetUp);
        if (!RefuseCloseRange(error)) ::_exit(kNoFilter);
        errno = 0;
#ifdef SYS_close_range
        if (::syscall(SYS_close_range, 5U, 4U, 0U) == 0 || errno != error)
            ::_exit(kCloseRangeNotRefused);
#endif
        ::execv(argv[0], argv.data());
        ::_exit(kNoStarter);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// How a process with wait status `status` ended, in words.
std::string Ending(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status)) return "not ended";
    switch (WEXITSTATUS(status)) {
        case 3:
            return "exit code 3: a child of the console's was left";
        case 4:
            return "exit code 4: the probe ended before realm had recorded";
        case 5:
            return "exit code 5: the start failed";
        case kCloseRangeNotRefused:
            return "the filter did not refuse close_range";
        case kNotSetUp:
            return "the console's descriptors could not be opened";
        case kNoStarter:
            return "the starter could not be run";
        default:
            return "exit code " + std::to_string(WEXITSTATUS(status));
    }
}

// The console at work, with what it holds open all the while or for long: the quit signals'
// wake pipe; a request of the net layer (as the poll the chat server holds) that a server of
// the test has taken and not answered yet, with libcurl's wake-up sockets and its connection;
// and a web page loaded in an off-the-record profile, as the panes load theirs, with the web
// engine's sockets, shared memory and files.
class ConsoleAtWork {
public:
    ConsoleAtWork() {
        wakeOpen_ = Platform::OpenQuitWakePipe(wake_);
        // The test's own descriptors are closed at an exec: only the console's count.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::listen(listener_, 1) != 0)
            return;
        const std::string url =
            "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/poll";
        // Held for as long as the test may take, as the server holds a poll.
        request_.SetTimerInterval(Kestrum::Test::WaitLimitMs(600000));
        request_.SetStopSignal(stop_);
        poll_ = std::thread([this, url] {
            std::string reply;
            request_.Get(url, reply);
            pollEnded_ = true;
        });
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, Kestrum::Test::WaitLimitMs(10000)) == 1)
            taken_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);

        static QWebEngineProfile* const profile = NewOffTheRecordProfile();
        view_.setPage(new QWebEnginePage(profile, &view_));
        QObject::connect(&view_, &QWebEngineView::loadFinished,
                         [this](bool ok) { pageLoaded_ = ok; });
        view_.setHtml(QStringLiteral("<html><body><p>A page of the console</p></body></html>"));
        Kestrum::Test::PumpUntil([this] { return pageLoaded_; }, Kestrum::Test::WaitLimitMs(20000));
    }
    ~ConsoleAtWork() {
        stop_->Request();
        if (poll_.joinable()) poll_.join();
        for (const int fd : {taken_, listener_})
            if (fd >= 0) ::close(fd);
        if (wakeOpen_) {
            ::close(wake_[0]);
            ::close(wake_[1]);
        }
    }
    ConsoleAtWork(const ConsoleAtWork&) = delete;
    ConsoleAtWork& operator=(const ConsoleAtWork&) = delete;

    bool WakePipeOpen() const { return wakeOpen_; }
    bool PollOpen() const { return taken_ >= 0 && !pollEnded_; }
    bool PageLoaded() const { return pageLoaded_; }

private:
    int wake_[2] = {-1, -1};
    bool wakeOpen_ = false;
    int listener_ = -1;
    int taken_ = -1;
    std::shared_ptr<Platform::StopSignal> stop_ = std::make_shared<Platform::StopSignal>();
    Net::CurlHttpRequest request_;
    std::thread poll_;
    std::atomic<bool> pollEnded_{false};
    QWebEngineView view_;
    bool pageLoaded_ = false;
};

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        ASSERT_TRUE(bin_.isValid());
        oldPath_ = qgetenv("PATH");
        // The browser of whoever runs the test is not taken.
        qunsetenv("DEFAULT_BROWSER");
        qunsetenv("BROWSER");
        StartWithSearchPath(QFile::encodeName(bin_.path()) + ':' + oldPath_);
        WebPageOpener::SetOpener(nullptr);
    }
    void TearDown() override {
        qputenv("PATH", oldPath_);
        qunsetenv(kAbsent);
        qunsetenv(kGiven);
        qunsetenv("BROWSER");
        Ui::KeepStartEnvironment();
    }

    // Keeps the environment as the console's start one, with `path` as its search path, and
    // then changes the console's own as it does after its start.
    void StartWithSearchPath(const QByteArray& path) {
        qputenv("PATH", path);
        qunsetenv(kAbsent);
        qputenv(kGiven, "as started");
        qputenv(kRemoved, "at the start");
        Ui::KeepStartEnvironment();
        qputenv(kAbsent, "set later");
        qputenv(kGiven, "changed later");
        qunsetenv(kRemoved);
    }

    // The test's folder of programs, alone as a search path: no xdg-open or browser of the
    // machine's is on it.
    QByteArray OwnSearchPath() const { return QFile::encodeName(bin_.path()); }

    // A program `name` in the test's folder of programs, which writes its arguments into
    // `name`.args beside itself, the descriptors a program it starts holds into `name`.fds,
    // the signal state such a program gets (its SigBlk and SigIgn lines in /proc) into
    // `name`.sig and its environment into `name`.env, then does `then` (ends, by default).
    // It calls its tools by their paths, so that it works on any search path; its shell
    // hands its children the signal mask it got (dash would clear it).
    QString StandIn(const QString& name, const std::string& then = "") {
        const std::string text =
            "#!/bin/bash\n"
            "printf '%s\\n' \"$@\" >\"$0.args\"\n"
            "/bin/ls -ln /proc/self/fd >\"$0.fds\"\n"
            "/bin/grep '^Sig' /proc/self/status >\"$0.sig\"\n"
            "/usr/bin/env >\"$0.part\" && /bin/mv \"$0.part\" \"$0.env\"\n" +
            then;
        return Program(name, text.c_str());
    }

    // A program `name` in the test's folder of programs that cannot run: the interpreter
    // its first line names is not there.
    QString Unstartable(const QString& name) {
        return Program(name, "#!/nonexistent/velquin-test-interpreter\n");
    }

    // The program `name` in the test's folder of programs, with `text` as its content.
    QString Program(const QString& name, const char* text) {
        const QString path = bin_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The environment the stand-in `name` recorded, once it has.
    std::map<std::string, std::string> Recorded(const QString& name) {
        const QString path = bin_.filePath(name + ".env");
        Kestrum::Test::PumpUntil([&] { return QFile::exists(path); },
                                 Kestrum::Test::WaitLimitMs(20000));
        QFile file(path);
        std::map<std::string, std::string> environment;
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << name.toStdString() << " recorded no environment";
            return environment;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                environment[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
        }
        return environment;
    }

    // The lines of `name`.args, once the stand-in `name` has recorded its environment.
    std::vector<std::string> Arguments(const QString& name) {
        QFile file(bin_.filePath(name + ".args"));
        std::vector<std::string> arguments;
        if (!file.open(QIODevice::ReadOnly)) return arguments;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) arguments.push_back(line.toStdString());
        return arguments;
    }

    // The descriptors the stand-in `name` held ("number -> what it names"), once it has
    // recorded its environment, less its standard three, the one its lister read through
    // and those the test program was started with.
    std::set<std::string> Descriptors(const QString& name) {
        QFile file(bin_.filePath(name + ".fds"));
        std::set<std::string> descriptors;
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << name.toStdString() << " recorded no descriptors";
            return descriptors;
        }
        const QRegularExpression listed(QStringLiteral(" (\\d+) -> (.*)$"));
        const QRegularExpression lister(QStringLiteral("^/proc/\\d+/fd$"));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QRegularExpressionMatch match = listed.match(QString::fromLocal8Bit(line));
            if (!match.hasMatch() || match.captured(1).toInt() <= 2 ||
                lister.match(match.captured(2)).hasMatch())
                continue;
            const std::string descriptor =
                (match.captured(1) + QStringLiteral(" -> ") + match.captured(2)).toStdString();
            if (!kDescriptorsAtStart.count(descriptor)) descriptors.insert(descriptor);
        }
        return descriptors;
    }

    // The signals the stand-in `name` recorded as blocked and as ignored in a program it
    // starts, once it has recorded its environment.
    struct SignalState {
        std::set<int> blocked;
        std::set<int> ignored;
    };
    std::optional<SignalState> Signals(const QString& name) {
        QFile file(bin_.filePath(name + ".sig"));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << name.toStdString() << " recorded no signal state";
            return std::nullopt;
        }
        std::map<std::string, std::string> lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                lines[line.left(colon).toStdString()] = line.mid(colon + 1).trimmed().toStdString();
        }
        if (!lines.count("SigBlk") || !lines.count("SigIgn")) {
            ADD_FAILURE() << name.toStdString() << " recorded no SigBlk or SigIgn";
            return std::nullopt;
        }
        return SignalState{SignalsIn(lines["SigBlk"]), SignalsIn(lines["SigIgn"])};
    }

    // Every way the console starts a program: its name, the stand-in's name (found on the
    // search path or by its path), the browser $BROWSER names at the start (none when null;
    // when it names one, the search path is the test's folder of programs alone, so that
    // there is no xdg-open), how the console starts it and the arguments the program gets.
    // A link and a favourite open their pages alike, through WebPageOpener::Open.
    struct Way {
        const char* name;
        const char* program;
        const char* browserVariable;
        std::function<void(const QString& standIn)> start;
        std::vector<std::string> arguments;
    };
    std::vector<Way> Ways() {
        const auto openPage = [](const QString&) {
            EXPECT_TRUE(WebPageOpener::Open("http://chat.example/page"));
        };
        return {
            {"a link or a favourite, through xdg-open",
             "xdg-open",
             nullptr,
             openPage,
             {"http://chat.example/page"}},
            {"a link or a favourite, through the browser $BROWSER names without xdg-open",
             "velquin-test-browser",
             "velquin-test-browser",
             openPage,
             {"http://chat.example/page"}},
            {"remote help",
             "Halvex",
             nullptr,
             [](const QString& standIn) {
                 EXPECT_TRUE(Ui::QtRemoteHelpLauncher().Start(standIn.toStdString(),
                                                              {"-login", "two words; $HOME"}));
             },
             {"-login", "two words; $HOME"}},
            {"network settings",
             "gnome-control-center",
             nullptr,
             [](const QString&) { EXPECT_TRUE(OpenDesktopNetworkSettings()); },
             {"network"}},
            {"domain probe",
             "realm",
             nullptr,
             [this](const QString&) {
                 probe_ = std::make_unique<DomainJoinProbe>();
                 probe_->Start();
             },
             {"list"}},
        };
    }

    // Starts the stand-in of `way` as the console does; its name.
    QString Take(const Way& way) {
        const QString program = QString::fromLatin1(way.program);
        const QString standIn = StandIn(program);
        if (way.browserVariable) {
            qputenv("BROWSER", way.browserVariable);
            StartWithSearchPath(OwnSearchPath());
        }
        way.start(standIn);
        return program;
    }

    // Takes the stand-in `name` and what it recorded away and sets the environment back, so
    // that the next way's search does not find it.
    void Forget(const QString& name) {
        for (const char* suffix : {"", ".args", ".fds", ".sig", ".env"})
            QFile::remove(bin_.filePath(name + QLatin1String(suffix)));
        qunsetenv("BROWSER");
        StartWithSearchPath(QFile::encodeName(bin_.path()) + ':' + oldPath_);
    }

    QTemporaryDir bin_;

private:
    QByteArray oldPath_;
    std::unique_ptr<DomainJoinProbe> probe_;
};

TEST_F(ProgramStart, StartedProgramsGetTheEnvironmentTheConsoleWasStartedWith) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const QString program = Take(way);
        const std::map<std::string, std::string> got = Recorded(program);
        const std::vector<std::string> arguments = Arguments(program);
        Forget(program);
        if (got.empty()) continue;
        EXPECT_EQ(arguments, way.arguments);
        EXPECT_EQ(got.count(kAbsent), 0u);
        EXPECT_EQ(got.count(kGiven) ? got.at(kGiven) : "(absent)", "as started");
        EXPECT_EQ(got.count(kRemoved), 0u);
    }
}

// Started while the console polls its server and shows a web page, a program holds its
// standard three descriptors and nothing else of the console's.
TEST_F(ProgramStart, StartedProgramsHoldNoneOfTheConsolesDescriptors) {
    const ConsoleAtWork console;
    ASSERT_TRUE(console.WakePipeOpen());
    ASSERT_TRUE(console.PollOpen());
    ASSERT_TRUE(console.PageLoaded());
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const QString program = Take(way);
        const bool recorded = !Recorded(program).empty();
        const std::set<std::string> held =
            recorded ? Descriptors(program) : std::set<std::string>{};
        Forget(program);
        EXPECT_EQ(held, std::set<std::string>{});
    }
    EXPECT_TRUE(console.PollOpen());
}

// On a desktop without xdg-open and without a browser named in the environment, a browser on
// the search path opens the link, in the environment the console was started with too (the
// browser $BROWSER names is one of the ways above).
TEST_F(ProgramStart, WithoutXdgOpenTheBrowserGetsTheEnvironmentTheConsoleWasStartedWith) {
    const QString program = StandIn(QStringLiteral("firefox"));
    StartWithSearchPath(OwnSearchPath());
    EXPECT_TRUE(WebPageOpener::Open("http://chat.example/page"));
    const std::map<std::string, std::string> got = Recorded(QStringLiteral("firefox"));
    if (got.empty()) return;
    EXPECT_EQ(Arguments(QStringLiteral("firefox")),
              std::vector<std::string>{"http://chat.example/page"});
    EXPECT_EQ(got.count(kAbsent), 0u);
    EXPECT_EQ(got.count(kGiven) ? got.at(kGiven) : "(absent)", "as started");
    EXPECT_EQ(got.count(kRemoved), 0u);
}

// A program that cannot run (its interpreter is missing) is told apart from one that runs:
// the detached start returns false, although the program does not get the descriptor that
// carries the news. The domain probe counts a "realm" that cannot run, or that fails, as no
// answer, as it counts a missing one, and hears what one that runs says.
TEST_F(ProgramStart, AProgramThatCannotRunIsReported) {
    const QString broken = Unstartable(QStringLiteral("Halvex"));
    EXPECT_FALSE(Ui::QtRemoteHelpLauncher().Start(broken.toStdString(), {"-login"}));
    EXPECT_FALSE(Ui::QtRemoteHelpLauncher().Start(
        bin_.filePath(QStringLiteral("not-there")).toStdString(), {"-login"}));
    Unstartable(QStringLiteral("gnome-control-center"));
    EXPECT_FALSE(OpenDesktopNetworkSettings());

    const struct {
        const char* name;
        const char* realm;
        bool heard;
    } realms[] = {
        {"a realm that answers",
         "#!/bin/sh\nprintf 'example.test\\n  configured: kerberos-member\\n'\n", true},
        {"a realm that fails", "#!/bin/sh\nprintf 'example.test\\n  configured: yes\\n'\nexit 1\n",
         false},
        {"a realm that cannot run", "#!/nonexistent/velquin-test-interpreter\n", false},
    };
    for (const auto& [name, realm, heard] : realms) {
        SCOPED_TRACE(name);
        Program(QStringLiteral("realm"), realm);
        DomainJoinProbe probe;
        std::optional<DomainJoinInfo> got;
        QObject::connect(&probe, &DomainJoinProbe::Finished,
                         [&got](const DomainJoinInfo& info) { got = info; });
        probe.Start();
        ASSERT_TRUE(Kestrum::Test::PumpUntil([&got] { return got.has_value(); },
                                             Kestrum::Test::WaitLimitMs(20000)));
        EXPECT_EQ(got->domain == "example.test", heard) << got->domain;
    }
}

// Under a system-call filter that refuses close_range (as on an older kernel, or in a
// container or a sandbox), each way of starting a program leaves the console running on,
// and the program holds 0, 1 and 2 alone, with no signal blocked and SIGPIPE not ignored,
// whatever the console's thread blocks and ignores. The domain probe reaps its "realm", also
// when it goes while "realm" runs.
TEST_F(ProgramStart, UnderAFilterThatRefusesCloseRangeTheConsoleLivesOnAndItsProgramsGetNoneOfIt) {
    const std::string realmRecorded =
        QFile::encodeName(bin_.filePath(QStringLiteral("realm.env"))).toStdString();
    const struct {
        const char* name;
        const char* program;                 // the stand-in started
        const char* then;                    // what the stand-in does once it has recorded
        std::vector<std::string> arguments;  // the starter's
    } starts[] = {
        {"the domain probe", "realm", "", {"probe"}},
        {"the domain probe, gone while realm runs",
         "realm",
         "exec /bin/sleep 600\n",
         {"probe-gone", realmRecorded}},
        {"the detached start", "velquin-test-program", "", {"start", "velquin-test-program"}},
        {"the opener", "xdg-open", "", {"open", "http://chat.example/page"}},
    };
    const std::pair<const char*, int> refusals[] = {{"ENOSYS", ENOSYS}, {"EPERM", EPERM}};
    for (const auto& [refusal, error] : refusals) {
        for (const auto& start : starts) {
            SCOPED_TRACE(std::string(start.name) + ", close_range failing with " + refusal);
            const QString program = QString::fromLatin1(start.program);
            StandIn(program, start.then);
            const int status = RunConsole(start.arguments, error);
            if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter)
                GTEST_SKIP() << "this system takes no system-call filter";
            EXPECT_EQ(Ending(status), "exit code 0");
            const bool recorded = !Recorded(program).empty();
            const std::set<std::string> held =
                recorded ? Descriptors(program) : std::set<std::string>{};
            const std::optional<SignalState> state = recorded ? Signals(program) : std::nullopt;
            Forget(program);
            EXPECT_EQ(held, std::set<std::string>{});
            if (!state) continue;
            EXPECT_EQ(state->blocked, std::set<int>{});
            EXPECT_EQ(state->ignored.count(SIGPIPE), 0u);
        }
    }
}

// Where the kernel lacks close_range's close-on-exec mode, the child reads the list of its
// descriptors in /proc and marks those above 2 close-on-exec, and no others.
TEST(ProgramStartInTheChild, TheListedDescriptorsAboveTwoAreClosedOnExec) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);  // open at an exec, as libcurl's sockets are
    const int high = ::fcntl(pipeEnds[0], F_DUPFD, 200);
    ASSERT_GE(high, 200);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int standard[3];
        for (int fd = 0; fd <= 2; ++fd) standard[fd] = ::fcntl(fd, F_GETFD);
        if (!Ui::CloseListedDescriptorsOnExec()) ::_exit(2);
        for (int fd = 0; fd <= 2; ++fd)
            if (::fcntl(fd, F_GETFD) != standard[fd]) ::_exit(3);
        for (int fd = 3; fd < 4096; ++fd) {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC)) ::_exit(4);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(high);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: no list in /proc, 3: 0, 1 or 2 changed, 4: one above 2 left open at an exec";
}

}  // namespace
}  // namespace Kestrum::Velquin
