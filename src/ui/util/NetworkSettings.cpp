/*
 * Starts the first of several desktop network or proxy settings tools found on the search path,
 * trying GNOME's tool before KDE's.
 */
#include "ui/util/NetworkSettings.h"

#include <QStandardPaths>
#include <QStringList>
#include <utility>

#include "ui/platform/ProgramStart.h"

namespace Kestrum::Velquin {

bool OpenDesktopNetworkSettings() {
    const std::pair<const char*, QStringList> tools[] = {
        {"gnome-control-center", {QStringLiteral("network")}},
        {"systemsettings", {QStringLiteral("kcm_proxy")}},
        {"kcmshell6", {QStringLiteral("kcm_proxy")}},
        {"kcmshell5", {QStringLiteral("proxy")}},
    };
    for (const auto& [name, args] : tools) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (path.isEmpty()) continue;
        // The first tool found decides: if its start fails, false comes back and the rest are not
        // tried.
        return Ui::StartProgram(path, args);
    }
    return false;
}

}  // namespace Kestrum::Velquin
