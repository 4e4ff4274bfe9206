// A console in miniature for the tests of its program starts: starts a program one of the
// console's ways and lives on until the start is done, as the console does.
//   velquin_program_starter probe            asks the domain probe ("realm" on the search path)
//   velquin_program_starter probe-gone FILE  ends the domain probe once FILE exists, while
//                                            "realm" still runs
//   velquin_program_starter start PROGRAM    starts PROGRAM detached
//   velquin_program_starter open URL         opens URL in the desktop's browser
// Exits 0 once the start is done and this process has no child left (running or not reaped),
// 5 when the start failed, 3 when a child is left, 4 when the probe ended before FILE
// existed, 2 on a wrong call.
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/login/DomainJoinProbe.h"
#include "ui/platform/ProgramStart.h"

using namespace Kestrum;

namespace {

bool ChildLeft() {
    return !(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

// Runs the domain probe until it reports, or, with `file`, ends it once `file` exists.
int Probe(QCoreApplication& app, const char* file) {
    auto probe = std::make_unique<Velquin::DomainJoinProbe>();
    bool finished = false;
    QObject::connect(probe.get(), &Velquin::DomainJoinProbe::Finished,
                     [&finished](const Velquin::DomainJoinInfo&) { finished = true; });
    probe->Start();
    if (!file) {
        while (!finished) app.processEvents(QEventLoop::WaitForMoreEvents);
        return 0;
    }
    const QString waited = QFile::decodeName(file);
    while (!finished && !QFile::exists(waited)) {
        app.processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    if (finished) return 4;
    probe.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Ui::KeepStartEnvironment();
    QCoreApplication app(argc, argv);
    const char* way = argc >= 2 ? argv[1] : "";
    int result = 2;
    if (std::strcmp(way, "probe") == 0 && argc == 2)
        result = Probe(app, nullptr);
    else if (std::strcmp(way, "probe-gone") == 0 && argc == 3)
        result = Probe(app, argv[2]);
    else if (std::strcmp(way, "start") == 0 && argc == 3)
        result = Ui::StartProgram(QFile::decodeName(argv[2]), {QStringLiteral("started")}) ? 0 : 5;
    else if (std::strcmp(way, "open") == 0 && argc == 3)
        result = Ui::OpenInBrowser(QUrl(QString::fromUtf8(argv[2]))) ? 0 : 5;
    else
        std::fprintf(stderr,
                     "usage: velquin_program_starter probe | probe-gone FILE | "
                     "start PROGRAM | open URL\n");
    if (result == 0 && ChildLeft()) result = 3;
    return result;
}
