#include "ui/platform/QtRemoteHelpLauncher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace Kestrum::Ui {

bool QtRemoteHelpLauncher::Start(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

}  // namespace Kestrum::Ui
