// The programs the console starts get the environment it was started with: what is set in
// its own later stays there. Each way of starting a program is taken for real, with a
// stand-in program that records the environment it got.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

#include "LoginTestSupport.h"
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

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        ASSERT_TRUE(bin_.isValid());
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin_.path()) + ':' + oldPath_);
        qunsetenv(kAbsent);
        qputenv(kGiven, "as started");
        qputenv(kRemoved, "at the start");
        Ui::KeepStartEnvironment();
        qputenv(kAbsent, "set later");
        qputenv(kGiven, "changed later");
        qunsetenv(kRemoved);
        WebPageOpener::SetOpener(nullptr);
    }
    void TearDown() override {
        qputenv("PATH", oldPath_);
        qunsetenv(kAbsent);
        qunsetenv(kGiven);
        Ui::KeepStartEnvironment();
    }

    // A program `name` in the test's folder of programs, which writes its environment
    // into `name`.env beside itself and ends.
    QString StandIn(const QString& name) {
        const QString path = bin_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n/usr/bin/env >\"$0.part\" && mv \"$0.part\" \"$0.env\"\n");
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

private:
    QTemporaryDir bin_;
    QByteArray oldPath_;
};

TEST_F(ProgramStart, StartedProgramsGetTheEnvironmentTheConsoleWasStartedWith) {
    struct Way {
        const char* name;
        const char* program;  // the stand-in, found on the search path or by its path
        std::function<void(const QString& standIn)> start;
    };
    std::unique_ptr<DomainJoinProbe> probe;
    const Way ways[] = {
        {"desktop browser", "xdg-open",
         [](const QString&) { EXPECT_TRUE(WebPageOpener::Open("http://chat.example/page")); }},
        {"remote help", "Halvex",
         [](const QString& standIn) {
             EXPECT_TRUE(Ui::QtRemoteHelpLauncher().Start(standIn.toStdString(), {"-login"}));
         }},
        {"network settings", "gnome-control-center",
         [](const QString&) { EXPECT_TRUE(OpenDesktopNetworkSettings()); }},
        {"domain probe", "realm",
         [&probe](const QString&) {
             probe = std::make_unique<DomainJoinProbe>();
             probe->Start();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.start(StandIn(QString::fromLatin1(way.program)));
        const std::map<std::string, std::string> got = Recorded(QString::fromLatin1(way.program));
        if (got.empty()) continue;
        EXPECT_EQ(got.count(kAbsent), 0u);
        EXPECT_EQ(got.count(kGiven) ? got.at(kGiven) : "(absent)", "as started");
        EXPECT_EQ(got.count(kRemoved), 0u);
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
