#include "ui/platform/ProgramStart.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <mutex>
#include <optional>
#include <utility>

namespace Kestrum::Ui {
namespace {

std::mutex g_mutex;
std::optional<QProcessEnvironment> g_started;

// `name` on the search path of `environment` (or `name` itself when it is a path); empty when
// there is none.
QString FindProgram(const QString& name, const QProcessEnvironment& environment) {
    if (name.isEmpty()) return {};
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(name, path);
}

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
    const QProcessEnvironment environment = ProgramEnvironment();
    QString named = environment.value(QStringLiteral("DEFAULT_BROWSER"));
    if (named.isEmpty()) named = environment.value(QStringLiteral("BROWSER"));
    const std::pair<QString, QStringList> openers[] = {
        // The desktop's opener, then the browser the user named.
        {QStringLiteral("xdg-open"), {}},
        {named, {}},
        // The openers of KDE (Konqueror's wants "exec" before the link) and GNOME.
        {QStringLiteral("kde-open5"), {}},
        {QStringLiteral("kfmclient"), {QStringLiteral("exec")}},
        {QStringLiteral("gnome-open"), {}},
        // The common browsers.
        {QStringLiteral("google-chrome"), {}},
        {QStringLiteral("firefox"), {}},
        {QStringLiteral("mozilla"), {}},
        {QStringLiteral("opera"), {}},
    };
    const QString address = QString::fromLatin1(url.toEncoded());
    for (const auto& [name, arguments] : openers) {
        const QString program = FindProgram(name, environment);
        if (!program.isEmpty() && StartProgram(program, QStringList(arguments) << address))
            return true;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace Kestrum::Ui
