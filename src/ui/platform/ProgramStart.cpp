#include "ui/platform/ProgramStart.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/platform/ChildProcess.h"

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

namespace {

// What starts `program` with `arguments` in ProgramEnvironment: its path, then the program's
// arguments (argv[0] first) and environment as the system takes them. Nothing when the
// program is not found.
struct Command {
    std::string path;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};
std::optional<Command> CommandFor(const QString& program, const QStringList& arguments) {
    const QProcessEnvironment environment = ProgramEnvironment();
    const QString path = program.contains(u'/') ? program : FindProgram(program, environment);
    if (path.isEmpty()) return std::nullopt;
    Command command;
    command.path = QFile::encodeName(path).toStdString();
    command.arguments.push_back(command.path);
    for (const QString& argument : arguments)
        command.arguments.push_back(QFile::encodeName(argument).toStdString());
    for (const QString& entry : environment.toStringList())
        command.environment.push_back(entry.toLocal8Bit().toStdString());
    return command;
}

}  // namespace

bool StartProgram(const QString& program, const QStringList& arguments) {
    // Qt's own detached start would hand the program every descriptor open at an exec.
    const std::optional<Command> command = CommandFor(program, arguments);
    return command && StartDetached(command->path, command->arguments, command->environment) == 0;
}

bool StartProgram(const QString& program, const QStringList& arguments, ChildWithOutput& child) {
    // Not through QProcess: its child shares the console's memory with a stack too small for
    // what a child of the console's must do before the exec.
    const std::optional<Command> command = CommandFor(program, arguments);
    return command && child.Start(command->path, command->arguments, command->environment) == 0;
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
