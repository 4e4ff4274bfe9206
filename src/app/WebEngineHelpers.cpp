#include "app/WebEngineHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>

#include "platform/ProcessorBinding.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kLauncher = "velquin_weblauncher";
constexpr const char* kHelper = "QtWebEngineProcess";

bool IsProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The engine's own helper program, as the engine looks for it.
QString EngineHelper(const QString& launcher) {
    const QString given = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    // Already the launcher (inherited from a console that started this one): the helper
    // it runs is the one to keep.
    if (!given.isEmpty() && QFileInfo(given).fileName() == QLatin1String(kLauncher)) {
        const QString helper = qEnvironmentVariable("VELQUIN_WEBENGINE_PROCESS");
        return helper != launcher && IsProgram(helper) ? helper : QString();
    }
    if (!given.isEmpty()) return IsProgram(given) ? given : QString();
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                                  QCoreApplication::applicationDirPath()}) {
        const QString candidate = folder + QLatin1Char('/') + QLatin1String(kHelper);
        if (IsProgram(candidate)) return candidate;
    }
    return {};
}

}  // namespace

bool StartWebHelpersUnbound() {
    const QString launcher =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kLauncher);
    if (!IsProgram(launcher)) return false;
    const QString helper = EngineHelper(launcher);
    const std::string processors = Platform::UnboundProcessorList();
    if (helper.isEmpty() || processors.empty()) return false;
    qputenv("VELQUIN_WEBENGINE_PROCESS", QFile::encodeName(helper));
    qputenv("VELQUIN_WEBENGINE_CPUS", QByteArray::fromStdString(processors));
    qputenv("QTWEBENGINEPROCESS_PATH", QFile::encodeName(launcher));
    return true;
}

}  // namespace Kestrum::Velquin
