#include "app/Entry.h"

#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>

#include "app/SessionExit.h"
#include "app/Startup.h"
#include "config/GeneralConfig.h"
#include "config/ServerConfig.h"
#include "platform/CrashReport.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/RemoteHelpLauncher.h"
#include "platform/SingleInstance.h"
#include "session/BusinessAgent.h"
#include "ui/platform/QtDialogs.h"
#include "ui/platform/QtRemoteHelpLauncher.h"
#include "util/Edition.h"
#include "util/Loger.h"
#include "util/QuitSteps.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kTitle = "Tarvo在线客服平台";

void InstallDialogs() {
    // Without a user at the screen (scripts, tests) boxes go to standard error.
    const char* quiet = std::getenv("VELQUIN_NONINTERACTIVE");
    if (!(quiet && *quiet && std::string(quiet) != "0"))
        Platform::SetDialogs(std::make_unique<Ui::QtDialogs>());
}

}  // namespace

int WinMain(int, char**) {
    using namespace AppConfig;
    Log().Log(Loger::kStamp, "WinMain", "2014.6.10 16:30");
    Platform::InstallCrashHandler();
    InstallDialogs();
    Platform::SetRemoteHelpLauncher(std::make_unique<Ui::QtRemoteHelpLauncher>());

    // Held until the process ends, after the settings have been written back: a second
    // instance must not read them while this one writes.
    static Platform::SingleInstanceLock instance;
    std::unique_ptr<pugi::xml_document> probe;
    try {
        // The installation check: the pages of the chat display must be beside us.
        std::error_code ec;
        if (!std::filesystem::is_directory(Platform::ResolvePath("data\\chat"), ec)) {
            Platform::ShowMessageBox("缺少文件,请重新安装会解决这个问题!", kTitle,
                                     Platform::Box::kOk | Platform::Box::kIconError, true);
            QApplication::exit(1);
            return 1;
        }
        if (::chdir(Platform::ProgramFolder().c_str()) != 0) {
            // Ignored: every file is found through the program folder anyway.
        }
        LogDrawing();

        try {
            if (GeneralConfig::Instance().GetCurProgameVer() == Edition::kDravesh) {
                const std::string name = ServerConfig::Instance().GetCurrentUrl() +
                                         GeneralConfig::Instance().GetProductVersion();
                if (!instance.Acquire(name)) {
                    Log().Debug("WinMain", "only one instance can be running");
                    Platform::ShowMessageBox("Tarvo在线客服平台客服平台已经在运行！", kTitle,
                                             Platform::Box::kOk, false);
                    return 0;
                }
            }
            // The application title is kTitle, which the boxes carry. It is not made Qt's
            // display name: on X11 and Wayland that is appended to every window's title.

            if (RunStartupUpdateCheck()) return 0;

            // The XML parser is linked into the program, so the probe only fails when
            // memory is exhausted; the box stays for that case, without an installer.
            try {
                probe = std::make_unique<pugi::xml_document>();
                auto decl = probe->prepend_child(pugi::node_declaration);
                decl.append_attribute("version") = "1.0";
            } catch (const std::exception&) {
                Platform::ShowMessageBox(
                    "您的电脑上缺少MSXML解析器,将影响软件正常使用，请点击确定进行安装。", kTitle,
                    Platform::Box::kOkCancel, false);
                instance.Release();
                return 0;
            }

            SetBusinessAgent(std::make_unique<BusinessAgent>());
            // An exit() from here on (the display lost) logs out and ends the process.
            ArmSessionExit();
            const bool loggedIn = !QuitRequested() && RunLoginWindow();
            if (loggedIn && !QuitRequested()) {
                const QPointer<QWidget> mainWindow = CreateMainWindows();
                for (int i = 0; i < 10; ++i) {
                    QApplication::processEvents();
                    QThread::msleep(100);
                }
                // A main window closed already has ended nothing: no loop ran yet.
                // A signal that came meanwhile started the window's quit: the loop runs
                // until its logout is out and the window is gone.
                if (mainWindow && (!QuitRequested() || MainWindowQuitting())) QApplication::exec();
                LogQuitStep("message loop ended");
                // Windows still open (the loop was ended by a signal) go before the
                // session object they show: the main window first, with what it owns,
                // then any other.
                delete mainWindow.data();
                QList<QPointer<QWidget>> windows;
                for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
                for (const auto& w : windows) delete w.data();
                LogQuitStep("windows deleted");
            }
            SetBusinessAgent(nullptr);
            LogQuitStep("session deleted, channel threads joined");
            probe.reset();
            return 0;
        } catch (const std::exception& e) {
            // A failure that reached the entry ends the program as a failure, logged,
            // rather than as a normal end.
            Log().Error("WinMain", e.what());
            SetBusinessAgent(nullptr);
            instance.Release();
            return 1;
        }
    } catch (...) {
        // A throw of anything that is not an exception class: report it like a crash.
        Platform::WriteCrashReport("unexpected throw in the entry");
        SetBusinessAgent(nullptr);
        Platform::ShowMessageBox("系统错误，请重新登录!,nException happened. Exception code is 0",
                                 kTitle, Platform::Box::kOk | Platform::Box::kIconInformation,
                                 false);
        return 1;
    }
}

}  // namespace Kestrum::Velquin
