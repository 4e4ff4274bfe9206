/*
 * Runs the console's exit: QuitQuestionFor builds the confirmation from the session's counts, Quit
 * asks through the window's services, and LeaveNow hides the window, logs out and starts a
 * repeating timer that force-closes every 2000 ms. The quitting flags are set before asking and
 * cleared when the operator declines; a running timer marks a quit already under way.
 */
#include "ui/main/shell/QuitFlow.h"

#include <QPointer>
#include <QTimer>

#include "platform/Dialogs.h"
#include "ui/chat/dialogs/TEndDialog.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/main/shell/ShellSession.h"
#include "util/Loger.h"
#include "util/QuitSteps.h"

namespace Kestrum::Velquin {

QuitQuestion QuitQuestionFor(int waitingEvaluations, int chattingVisitors, int openSmsChats) {
    QuitQuestion question;
    // Open SMS chats only add a line when there is already something to ask; with waiting 0,
    // chatting 2 and SMS 1 the text has two lines and mode stays 1.
    if (waitingEvaluations <= 0 && chattingVisitors <= 0) return question;
    if (waitingEvaluations > 0) {
        question.mode = 0;
        question.text +=
            QString::fromUtf8("  现在还有 %1 个对话等待您评价\r\n").arg(waitingEvaluations);
    }
    if (chattingVisitors > 0)
        question.text +=
            QString::fromUtf8("  现在还有 %1 个访客正与您对话\r\n").arg(chattingVisitors);
    if (openSmsChats > 0)
        question.text +=
            QString::fromUtf8("现在还有 %1 个手机访客正与您对话\r\n").arg(openSmsChats);
    return question;
}

int RunEndDialog(QWidget* parent, const QString& text, const QString& caption, int mode) {
    TEndDialog dialog(parent);
    // The label shows line breaks; a carriage return would show as a mark.
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    return dialog.Execute(shown, caption, mode, false);
}

QuitFlow::QuitFlow(ShellSession& session, MainWindowServices& services, QObject* parent)
    : QObject(parent), session_(session), host_(services) {
    forceClose_ = new QTimer(this);
    forceClose_->setInterval(kForceCloseMs);
    connect(forceClose_, &QTimer::timeout, this, &QuitFlow::ForceCloseTick);
}

void QuitFlow::Quit() {
    // A second quit while the question is open or the close timer runs does nothing.
    if (asking_ || forceClose_->isActive()) return;
    quitting_ = true;
    host_.SetQuitting(true);
    const QuitQuestion question =
        QuitQuestionFor(session_.WaitingEvaluationCount(), session_.ChattingVisitorCount(),
                        session_.OpenSmsChatCount());
    if (!question.text.isEmpty()) {
        asking_ = true;
        QPointer<QuitFlow> alive(this);
        const int answer =
            host_.AskToQuit(question.text, QString::fromUtf8("请选择"), question.mode);
        // The flow may be gone by the time the dialog returns; then nothing else here is touched.
        if (!alive) return;
        asking_ = false;
        // Any answer but 1 cancels the quit and clears both quitting flags; answer 2 also opens an
        // evaluation.
        if (answer != 1) {
            quitting_ = false;
            host_.SetQuitting(false);
            // The list may have changed while the dialog was open: take its first entry now.
            if (answer == 2)
                if (TWaitForEvalue* first = session_.FirstWaitingEvaluation())
                    host_.OpenEvaluation(*first);
            return;
        }
    }
    LeaveNow();
}

bool QuitFlow::QuitWithoutQuestions() {
    if (forceClose_->isActive()) return false;
    quitting_ = true;
    host_.SetQuitting(true);
    LeaveNow();
    return true;
}

void QuitFlow::LeaveNow() {
    host_.HideMainWindow();
    session_.Logout();
    forceClose_->start();
    LogQuitStep("window hidden, logout posted");
}

void QuitFlow::OnForceQuit(const std::string& text) {
    QPointer<QuitFlow> alive(this);
    Platform::GetDialogs().Ask(text, "Tarvo在线客服平台", Platform::Box::kOk,
                               [this, alive](int button) {
                                   // The alive check comes before session_ is used, since the
                                   // lambda captures this and the box may close after the flow is
                                   // destroyed.
                                   if (!alive || button != Platform::Box::kIdOk) return;
                                   session_.Logout();
                                   forceClose_->start();
                               });
}

void QuitFlow::ForceCloseTick() {
    try {
        // An exception is logged rather than passed on; the timer repeats, so the close is tried
        // again 2000 ms later.
        host_.ForceClose(2, "网络故障");
    } catch (const std::exception& e) {
        Log().Error("TMainForm::Timer_ForceCloseTimer", e.what());
    }
}

bool QuitFlow::ForceCloseRunning() const {
    return forceClose_->isActive();
}

}  // namespace Kestrum::Velquin
