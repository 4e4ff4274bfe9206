// The main window's binding: each pane binds the session events it consumes itself, in
// the order below; the window binds only what it shows itself and what several panes
// share.
#include "protocol/down/ConfigMsg.h"
#include "session/BusinessAgent.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/main/CurrentVisitorChange.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TMainFormServices.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/QuitFlow.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/widgets/ChatPictureSources.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

void TMainForm::BindEvents() {
    if (!agent_) return;
    SessionEvents& e = agent_->Events();

    // The panes, in this order: the visitor list, the operator tree, the operator chat,
    // the chat workspace, the SMS page, the knowledge pane, the record pane.
    if (visitorList_) visitorList_->Bind(e);
    operatorTree_->Bind(e);
    operatorChat_->Bind(e);
    chat_->Bind(e);
    sms_->Bind(e);
    knowledge_->Bind(e);
    record_->Bind(e);
    if (evaluation_) evaluation_->Bind(e);

    // The current visitor's change runs steps of the list, chat and record panes in order.
    if (visitorList_) {
        currentVisitor_ =
            std::make_unique<CurrentVisitorChange>(*agent_, *visitorList_, *chat_, *record_);
        currentVisitor_->Bind(e);
        currentVisitor_->noVisitor = [this] { services_->SetSubjectPanelUsable(nullptr, false); };
    }

    auto& b = events_;
    // The groups rebuild both the operator tree and the knowledge pane's group lists.
    b.Bind(e.GroupInfoChanged, [this](GroupInfo* m) {
        operatorTree_->OnGroupInfoChangedImpl(m);
        knowledge_->OnGroupInfoChangedImpl(m);
    });
    // The window's own parts: the navigation counters, the connection banner and the
    // relogin caption, the own status, the advertisement panel, the status bar, the rights
    // and switches of the controls, the balloons, leaving.
    b.Bind(e.UnReplyLeavewords, [this](const std::string& n) { OnUnReplyLeavewordsImpl(n); });
    b.Bind(e.OpNotify, [this](int n) { OnOpNotifyImpl(n); });
    b.Bind(e.MessageCenterCount, [this](const std::string& n) { OnMessageCenterCountImpl(n); });
    b.Bind(e.ConnectionChanged, [this](int connected) { OnConnectionChangedImpl(connected); });
    b.Bind(e.ReLoginTimes, [this](int delay, int n) { OnReLoginTimesImpl(delay, n); });
    b.Bind(e.MyStatusChanged, [this] { OnMyStatusChangedImpl(); });
    b.Bind(e.AccountTypeInfo, [this](int, const std::string&, const std::string& sg,
                                     const std::string& text) { OnAccountTypeInfoImpl(sg, text); });
    b.Bind(e.Advertisement, [this](const std::string& url) { OnAdvertisementImpl(url); });
    b.Bind(e.FlowCapacityInfo, [this](int64_t total, int64_t today, int64_t current) {
        status_->ShowFlowCapacity(total, today, current);
    });
    b.Bind(e.FunctionControl, [this](FunctionControl* m) { OnFunctionControlImpl(m); });
    // The chat pages show pictures from the folder where the servers keep sent files.
    b.Bind(e.ConfigMsg, [this](ConfigMsg* m) {
        if (m) chatPictures_->SetFileAddress(QString::fromStdString(m->furl));
    });
    // ... and the pictures the servers' file notices deliver, wherever they keep them.
    b.Bind(e.PictureDelivered, [this](const std::string& url) {
        chatPictures_->AddDelivered(QString::fromStdString(url));
    });
    // The allowed links are the session's (the reply check reads them there); the window
    // logs each list the server sends.
    b.Bind(e.WhiteUrlList,
           [](const std::string& list) { Log().Log(Loger::kStamp, "urlcontent:", list); });
    b.Bind(e.DelBalloonMsg, [this](const std::string& id, int kind) { DelBalloonMsg(id, kind); });
    b.Bind(e.ForceClose,
           [this](int reason, const std::string& text) { OnForceCloseImpl(reason, text); });
    b.Bind(e.ForceQuit, [this](const std::string& text) { quitFlow_->OnForceQuit(text); });
}

}  // namespace Kestrum::Velquin
