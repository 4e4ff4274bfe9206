#include <unistd.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSocketNotifier>

#include "app/Entry.h"
#include "app/SessionExit.h"
#include "app/Startup.h"
#include "config/ConfigModule.h"
#include "config/LoginConfig.h"
#include "net/TFastServerDetector.h"
#include "platform/HeapPolicy.h"
#include "platform/QuitRequest.h"
#include "protocol/up/Login.h"
#include "ui/platform/ProgramStart.h"
#include "ui/util/QtTranslations.h"
#include "util/Loger.h"
#include "util/QuitSteps.h"

namespace {

int g_quitPipe[2] = {-1, -1};

// An exception that no handler caught on its way out of an event handler is logged and
// dropped: the console goes on with the next event.
class ConsoleApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Kestrum::Velquin::Log().Error("TMainForm::ApplicationEvents1Exception", e.what());
        } catch (...) {
            Kestrum::Velquin::Log().Error("TMainForm::ApplicationEvents1Exception",
                                          "unknown exception");
        }
        return false;
    }
};

// SIGTERM, SIGINT and SIGHUP (the desktop session ending, Ctrl+C in a terminal, the
// terminal closing) end the program
// the normal way: every event loop quits, the session object is destroyed and the
// settings are written back.
void QuitOnSignals(QApplication& app) {
    if (!Kestrum::Platform::OpenQuitWakePipe(g_quitPipe)) return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] auto n = ::read(g_quitPipe[0], &byte, 1);
        Kestrum::Velquin::RequestQuit();
    });
    Kestrum::Platform::MarkQuitOnSignals(g_quitPipe[1]);
}

// The web views draw through Qt Quick, which by default composes with OpenGL. On a display
// that offers no OpenGL (an X server without GLX or EGL, as some remote-desktop servers
// are) the first shown web view would crash the console. When no OpenGL context can be made
// current here, Qt Quick draws in software and the web engine runs without the GPU (a flag
// for the console alone: the programs it starts do not get it); both must be chosen before
// the first window and the first web view. True when drawing in software.
bool ChooseRendering() {
    bool openGl = false;
    {
        QOpenGLContext context;
        if (context.create()) {
            QOffscreenSurface surface;
            surface.setFormat(context.format());
            surface.create();
            openGl = surface.isValid() && context.makeCurrent(&surface);
            if (openGl) context.doneCurrent();
        }
    }
    if (openGl) return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains("--disable-gpu")) {
        if (!flags.isEmpty()) flags += ' ';
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--disable-gpu");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Kestrum::Velquin;
    // The programs the console starts get this environment, not what is set in it later.
    Kestrum::Ui::KeepStartEnvironment();
    Kestrum::Platform::UseSteadyHeap();
    // The settings are read before the entry runs and written back after it returns,
    // whatever way the entry ends.
    RemoveLeftoversOfInterruptedSaves();
    AppConfig::ConfigModule::Load(argc, argv);
    Login::SetSignatureSalt(AppConfig::LoginConfig::Instance().GetSignatureSalt());
    int code;
    {
        ConsoleApplication app(argc, argv);
        // Qt's own buttons and dialogs speak the console's language.
        if (!InstallQtTranslations(app))
            Log().Warn("WinMain", "Qt's Chinese translations are not installed");
        // Logged by the entry, after its start stamp.
        SetSoftwareDrawing(ChooseRendering());
        QuitOnSignals(app);
        code = WinMain(argc, argv);
    }
    LogQuitStep("application deleted, web engine ended");
    // No probe of the server detector may outlive the settings it reads.
    TFastServerDetector::GetInstance().Stop();
    LogQuitStep("server detector stopped");
    // One writing of Config.ini: the settings and the automatic replies together.
    AppConfig::ConfigModule::Unload();
    LogQuitStep("settings written");
    // The normal end: an exit from here on takes its ordinary way.
    DisarmSessionExit();
    return code;
}
