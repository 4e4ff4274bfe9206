/*
 * Ties the end of the application's message loop to the destruction of the main window.
 */
#include "ui/main/MainWindowLoop.h"

#include <QApplication>
#include <QWidget>

namespace Kestrum::Velquin {

void EndMessageLoopWith(QWidget* window) {
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window, &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
}

}  // namespace Kestrum::Velquin
