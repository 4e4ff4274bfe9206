#pragma once
#include <QObject>
#include <functional>
#include <string>

#include "util/Event.h"

class QWidget;

namespace Kestrum::Velquin {

class BusinessAgent;
class LMUpMessage;
class MainWindowServices;
class Operator;
class TRichFace;
class Visitor;
struct SessionEvents;

// The notices of the chat events: each composes the balloon's text, detail and key and
// raises the window's notice event (pop-up and sound as the operator's alert settings
// say), and does the event's further work (the automatic welcome, withdrawing waiting
// entries, the file-push result line). A notice that needs the operator (the server's
// notice window) is shown after the server message's dispatch has returned, never inside
// it. GUI thread only.
class ChatNotices : public QObject {
    Q_OBJECT
public:
    ChatNotices(BusinessAgent& agent, MainWindowServices& services, QWidget* window,
                TRichFace* faces = nullptr);

    // Binds the chat events' notices (each event once, for as long as this lives).
    void Bind(SessionEvents& events);
    // Called with the visitor of each event that may change what its chat tab shows (a
    // name from a visitor message, a chat that begins, goes to another operator or whose
    // visitor left, a line received), before its notice.
    std::function<void(Visitor&)> visitorEvent;

    void OnOperatorTransferChatToMeImpl(Operator* op, Visitor* visitor, const std::string& reason);
    void OnMyTransferRefusedImpl(Visitor* visitor, const std::string& reason);
    void OnMyInviteRefusedImpl(Visitor* visitor);
    void OnVisitorVisitingWebImpl(Visitor* visitor);
    void OnVisitorChattingWithMeImpl(Visitor* visitor);
    void OnVisitorChattingWithOthersImpl(Visitor* visitor, Operator* op);
    void OnVisitorOfflineImpl(Visitor* visitor);
    void OnEndCoBrowserImpl(Visitor* visitor, int result);
    void OnVisitorWaitForChattingImpl(Visitor* visitor);
    void OnMonitoringOperatorImpl(Operator* op);
    void OnUnMonitoringOperatorImpl(Operator* op);
    void OnOPMClosedOperatorImpl(Operator* op);
    void OnVisitorSendMsgToMeImpl(Visitor* visitor, const std::string& line, int flag);
    void OnVisitorTracingInfoImpl(Visitor* visitor, const std::string& url);
    void OnSystemInfoImpl(int flag, const std::string& text);
    void OnFileSendResultImpl(LMUpMessage* command, int result);

    // The detail of a visitor's line: "[表情]" when it holds a picture, else the text.
    static std::string LineDetail(const std::string& html);

private:
    void TabsFollow(Visitor* visitor);
    void Notify(int index, const std::string& text, const std::string& detail = {},
                const std::string& key = {});
    void FlashUnlessInFront();

    BusinessAgent& agent_;
    MainWindowServices& services_;
    QWidget* window_;
    TRichFace* faces_;
    Util::EventBinding events_;
};

}  // namespace Kestrum::Velquin
