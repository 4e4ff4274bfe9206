// The programs the console starts get the environment it was started with and none of its
// descriptors: what is set or opened in the console stays there. Each way of starting a
// program is taken for real, with a stand-in program that records what it got.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "platform/QuitRequest.h"
#include "support/WaitLimit.h"
#include "ui/login/DomainJoinProbe.h"
#include "ui/platform/ProgramStart.h"
#include "ui/platform/QtRemoteHelpLauncher.h"
#include "ui/util/NetworkSettings.h"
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
    // `name`.args beside itself, the descriptors a program it starts holds into `name`.fds
    // and its environment into `name`.env, and ends. It calls its tools by their paths, so
    // that it works on any search path.
    QString StandIn(const QString& name) {
        const QString path = bin_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "#!/bin/sh\n"
            "printf '%s\\n' \"$@\" >\"$0.args\"\n"
            "/bin/ls -ln /proc/self/fd >\"$0.fds\"\n"
            "/usr/bin/env >\"$0.part\" && /bin/mv \"$0.part\" \"$0.env\"\n");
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

    // Every way the console starts a program: its name, the stand-in's name (found on the
    // search path or by its path) and how the console starts it.
    struct Way {
        const char* name;
        const char* program;
        std::function<void(const QString& standIn)> start;
    };
    std::vector<Way> Ways() {
        return {
            {"desktop browser", "xdg-open",
             [](const QString&) { EXPECT_TRUE(WebPageOpener::Open("http://chat.example/page")); }},
            {"remote help", "Halvex",
             [](const QString& standIn) {
                 EXPECT_TRUE(Ui::QtRemoteHelpLauncher().Start(standIn.toStdString(), {"-login"}));
             }},
            {"network settings", "gnome-control-center",
             [](const QString&) { EXPECT_TRUE(OpenDesktopNetworkSettings()); }},
            {"domain probe", "realm",
             [this](const QString&) {
                 probe_ = std::make_unique<DomainJoinProbe>();
                 probe_->Start();
             }},
        };
    }

private:
    QTemporaryDir bin_;
    QByteArray oldPath_;
    std::unique_ptr<DomainJoinProbe> probe_;
};

TEST_F(ProgramStart, StartedProgramsGetTheEnvironmentTheConsoleWasStartedWith) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        way.start(StandIn(QString::fromLatin1(way.program)));
        const std::map<std::string, std::string> got = Recorded(QString::fromLatin1(way.program));
        if (got.empty()) continue;
        EXPECT_EQ(got.count(kAbsent), 0u);
        EXPECT_EQ(got.count(kGiven) ? got.at(kGiven) : "(absent)", "as started");
        EXPECT_EQ(got.count(kRemoved), 0u);
    }
}

// The quit signals' wake pipe is open, as it is all the while the console runs.
TEST_F(ProgramStart, StartedProgramsHoldNoneOfTheConsolesDescriptors) {
    int wake[2];
    ASSERT_TRUE(Platform::OpenQuitWakePipe(wake));
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const QString program = QString::fromLatin1(way.program);
        way.start(StandIn(program));
        if (Recorded(program).empty()) continue;
        EXPECT_EQ(Descriptors(program), std::set<std::string>{});
    }
    ::close(wake[0]);
    ::close(wake[1]);
}

// On a desktop without xdg-open, the browser the environment names, or else one on the
// search path, opens the link, in the environment the console was started with too.
TEST_F(ProgramStart, WithoutXdgOpenTheBrowserGetsTheEnvironmentTheConsoleWasStartedWith) {
    struct Case {
        const char* name;
        const char* browserVariable;  // $BROWSER at the start; none when null
        const char* program;          // the stand-in that opens the link
    };
    const Case cases[] = {
        {"the browser $BROWSER names", "velquin-test-browser", "velquin-test-browser"},
        {"a browser on the search path", nullptr, "firefox"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.browserVariable)
            qputenv("BROWSER", test.browserVariable);
        else
            qunsetenv("BROWSER");
        const QString program = QString::fromLatin1(test.program);
        StandIn(program);
        StartWithSearchPath(OwnSearchPath());
        EXPECT_TRUE(WebPageOpener::Open("http://chat.example/page"));
        const std::map<std::string, std::string> got = Recorded(program);
        if (got.empty()) continue;
        EXPECT_EQ(Arguments(program), std::vector<std::string>{"http://chat.example/page"});
        EXPECT_EQ(got.count(kAbsent), 0u);
        EXPECT_EQ(got.count(kGiven) ? got.at(kGiven) : "(absent)", "as started");
        EXPECT_EQ(got.count(kRemoved), 0u);
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
