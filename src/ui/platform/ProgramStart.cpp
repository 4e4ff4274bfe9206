#include "ui/platform/ProgramStart.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <mutex>
#include <optional>

namespace Kestrum::Ui {
namespace {

std::mutex g_mutex;
std::optional<QProcessEnvironment> g_started;

}  // namespace

void KeepStartEnvironment() {
    std::lock_guard lock(g_mutex);
    g_started = QProcessEnvironment::systemEnvironment();
}

QProcessEnvironment ProgramEnvironment() {
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    std::lock_guard lock(g_mutex);
    if (!g_started) return now;
    QProcessEnvironment environment = *g_started;
    for (const QString& name : g_started->keys())
        if (!now.contains(name)) environment.remove(name);
    return environment;
}

bool StartProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(ProgramEnvironment());
    return process.startDetached();
}

bool OpenInBrowser(const QUrl& url) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    return StartProgram(opener, {QString::fromLatin1(url.toEncoded())});
}

}  // namespace Kestrum::Ui
