#include "app/Startup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/login/TVelquinLoginForm.h"
#include "ui/update/TWebUpdateModule.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// The update module lives until the application ends; the login window only while it
// runs.
std::unique_ptr<TWebUpdateModule>& UpdateModule() {
    static std::unique_ptr<TWebUpdateModule> module;
    return module;
}

TVelquinLoginForm* g_loginForm = nullptr;

bool NonInteractive() {
    const char* quiet = std::getenv("VELQUIN_NONINTERACTIVE");
    return quiet && *quiet && std::string(quiet) != "0";
}

}  // namespace

bool RunStartupUpdateCheck() {
    UpdateModule() = std::make_unique<TWebUpdateModule>();
    return UpdateModule()->Run();
}

bool RunLoginWindow() {
    bool loggedIn = false;
    {
        auto form = std::make_unique<TVelquinLoginForm>(nullptr);
        g_loginForm = form.get();
        // Without a user at the screen (scripts, tests) nobody can type into the window:
        // it logs in only by itself (protocol URL, domain login) and is closed as soon as
        // it would wait for input.
        QTimer unattended;
        if (NonInteractive()) {
            QObject::connect(&unattended, &QTimer::timeout, form.get(), [&form] {
                if (!form->AwaitsOperator()) return;
                std::fprintf(stderr, "[%s] %s\n", TVelquinLoginForm::kTitle,
                             "登录窗口需要输入，无人操作，已关闭");
                form->reject();
            });
            unattended.start(200);
        }
        // A window that decided at creation that the program ends is not shown.
        if (!form->TerminateRequested())
            loggedIn = form->exec() == QDialog::Accepted && !form->TerminateRequested();
        g_loginForm = nullptr;
    }
    return loggedIn;
}

void CreateMainWindows() {
    // The main window and the screen-capture windows are not part of this build yet.
    // Without a window the message loop would never end, so it is ended as soon as it
    // runs: the program then closes normally, the session object is destroyed and the
    // settings (the login's among them) are written back. (A quit before the loop has
    // started is lost, hence the repeating timer.)
    Log().Warn("CreateMainWindows",
               "no main window in this build; the program ends after the login");
    auto* quit = new QTimer(QCoreApplication::instance());
    quit->setInterval(100);
    QObject::connect(quit, &QTimer::timeout, QCoreApplication::instance(),
                     [] { QCoreApplication::quit(); });
    quit->start();
}

}  // namespace Kestrum::Velquin
