/*
 * Converts the program and each argument to a Qt string, one list entry per argument, and hands
 * them to StartProgram.
 */
#include "ui/platform/QtRemoteHelpLauncher.h"

#include <QString>
#include <QStringList>

#include "ui/platform/ProgramStart.h"

namespace Kestrum::Ui {

bool QtRemoteHelpLauncher::Start(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    return StartProgram(QString::fromStdString(program), list);
}

}  // namespace Kestrum::Ui
