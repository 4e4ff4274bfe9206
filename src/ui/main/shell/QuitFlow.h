#pragma once
// How the window wires this: one QuitFlow over the ShellSession and the window's
// services; "退出" of the main and tray menus call Quit, ForceQuit goes to OnForceQuit.
// The window's ForceClose (its OnForceCloseImpl) stops the channels and closes for good.
#include <QObject>
#include <QString>
#include <string>

class QTimer;
class QWidget;

namespace Kestrum::Velquin {

class MainWindowServices;
class ShellSession;

// The exit dialog's text and mode: mode 1 ("立即退出", "取消"), or mode 0 with
// "立即评估" when chats wait for an evaluation. Empty text: nothing to ask.
struct QuitQuestion {
    QString text;
    int mode = 1;
    friend bool operator==(const QuitQuestion&, const QuitQuestion&) = default;
};
QuitQuestion QuitQuestionFor(int waitingEvaluations, int chattingVisitors, int openSmsChats);

// The exit dialog itself (for MainWindowServices::AskToQuit).
int RunEndDialog(QWidget* parent, const QString& text, const QString& caption, int mode);

// Leaving the console: the quit command (with its confirmation while chats are open),
// the forced quit the server orders, and the forced close retried every 2 seconds until
// the window is gone.
class QuitFlow : public QObject {
    Q_OBJECT

public:
    static constexpr int kForceCloseMs = 2000;

    QuitFlow(ShellSession& session, MainWindowServices& services, QObject* parent = nullptr);

    // "退出": asks when chats wait for an evaluation or visitors chat with me (open SMS
    // chats alone do not ask), then hides the window, logs out and starts the forced close.
    // A quit asked while the dialog is open is ignored.
    void Quit();
    // Ending by a signal (the desktop session ending, kill): no question, not even with
    // chats open; hides the window, logs out and starts the forced close, so the window is
    // gone within 2 s whether the server answers or not. False when a quit is already on
    // its way out (the forced close runs).
    bool QuitWithoutQuestions();
    // The server's forced quit: a box with its text (plain text); after OK, log out and
    // start the forced close.
    void OnForceQuit(const std::string& text);
    // The forced close's tick: closes again every 2 seconds until the window is gone.
    void ForceCloseTick();
    bool ForceCloseRunning() const;
    bool Quitting() const { return quitting_; }

private:
    void LeaveNow();

    ShellSession& session_;
    MainWindowServices& host_;
    QTimer* forceClose_ = nullptr;
    bool quitting_ = false;
    bool asking_ = false;
};

}  // namespace Kestrum::Velquin
