#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "support/WaitLimit.h"
#include "ui/main/MainWindowLoop.h"

namespace {

// The message loop ends with the main window: not when another window closes while the
// main window is hidden (in the tray), and not before the main window closes.
TEST(MainWindowLoop, TheLoopEndsWithTheMainWindowOnly) {
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QPointer<QWidget> main = new QWidget;
    main->setAttribute(Qt::WA_DeleteOnClose);
    Kestrum::Velquin::EndMessageLoopWith(main);
    main->show();
    auto other = std::make_unique<QWidget>();
    other->show();

    bool ranOn = false;
    QTimer::singleShot(0, [&] {
        main->hide();
        other->close();  // the last visible window
    });
    QTimer::singleShot(100, [&] {
        ranOn = true;
        main->close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    watchdog.start(Kestrum::Test::WaitLimitMs(10000));

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(ranOn);
    EXPECT_TRUE(main.isNull());
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

}  // namespace
