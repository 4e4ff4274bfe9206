#include "app/Startup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/ConfigModule.h"
#include "knowledge/LibraryCache.h"
#include "platform/IniFile.h"
#include "platform/QuitRequest.h"
#include "ui/login/TVelquinLoginForm.h"
#include "ui/main/MainWindowLoop.h"
#include "ui/main/TMainForm.h"
#include "ui/main/shell/QuitFlow.h"
#include "ui/update/TWebUpdateModule.h"
#include "util/Loger.h"
#include "util/QuitSteps.h"

namespace Kestrum::Velquin {
namespace {

// The update module lives until the application ends; the login window only while it
// runs.
std::unique_ptr<TWebUpdateModule>& UpdateModule() {
    static std::unique_ptr<TWebUpdateModule> module;
    return module;
}

bool g_softwareDrawing = false;
TVelquinLoginForm* g_loginForm = nullptr;
QPointer<TMainForm> g_mainForm;

bool NonInteractive() {
    const char* quiet = std::getenv("VELQUIN_NONINTERACTIVE");
    return quiet && *quiet && std::string(quiet) != "0";
}

}  // namespace

void RemoveLeftoversOfInterruptedSaves() {
    const size_t settings =
        Platform::IniFile(AppConfig::ConfigModule::ConfigPath()).RemoveLeftovers();
    const size_t caches = LibraryCache::RemoveLeftovers();
    if (settings + caches > 0)
        Log().Debug("RemoveLeftoversOfInterruptedSaves",
                    "removed " + std::to_string(settings + caches) +
                        " temporary files of interrupted saves");
}

void SetSoftwareDrawing(bool software) {
    g_softwareDrawing = software;
}

void LogDrawing() {
    if (g_softwareDrawing)
        Log().Warn("WinMain",
                   "no OpenGL on this display: pages drawn in software, the web engine "
                   "without the GPU");
    else
        Log().Debug("WinMain", "OpenGL on this display: pages drawn with OpenGL");
}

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

QPointer<QWidget> CreateMainWindows() {
    // The main window is destroyed when it is closed, which ends the message loop; the
    // entry then deletes the session object, which stops the channels.
    auto* form = new TMainForm();
    g_mainForm = form;
    form->setAttribute(Qt::WA_DeleteOnClose);
    EndMessageLoopWith(form);
    form->show();
    return form;
}

void RequestQuit() {
    Platform::MarkQuitRequested();
    LogQuitStep("request taken by the message loop");
    // With the main window up, the quit goes its way without questions: logout, then the
    // window closes (on the server's answer or the forced close within 2 s), which ends
    // the loop. A second request while that runs, or one without the window, ends at once.
    if (g_mainForm && g_mainForm->Quit() && g_mainForm->Quit()->QuitWithoutQuestions()) return;
    QCoreApplication::exit(0);
}

bool MainWindowQuitting() {
    return g_mainForm && g_mainForm->Quit() && g_mainForm->Quit()->ForceCloseRunning();
}

bool QuitRequested() {
    return Platform::QuitWasRequested();
}

}  // namespace Kestrum::Velquin
