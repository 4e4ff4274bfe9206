#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "util/Event.h"

namespace Kestrum::Velquin {

class CannedUrl;
class ConfigMsg;
class FAQ;
class FAQLore;
class FUF;
class Favor;
class FunctionControl;
class GroupInfo;
class LMDownMessage;
class LMUpMessage;
class Operator;
class PersonFAQ;
class PhoneVisitor;
class TrustfulVisitor;
class TrustfulVisitorInfoUrlMsg;
class Visitor;
struct LMUpResponse;
struct TSkill;
struct TWaitForEvalue;

// The session object's events: one single listener each, raised synchronously on the GUI
// thread inside the operation that raises it; an event without a listener is skipped.
// Owners bind through a Util::EventBinding, which clears what it set when the owner goes.
// Pointer arguments are borrowed for the call only.
struct SessionEvents {
    template <class... Args>
    using Event = Util::Event<Args...>;
    using Text = const std::string&;

    // --- connection and forced ends ---
    Event<int> ConnectionChanged;  // connected (1) or lost (0)
    Event<int, int> ReLoginTimes;  // delay in ms, attempt number
    Event<int, Text> ForceClose;   // reason number, text
    Event<Text> ForceQuit;         // text
    Event<int, Text> Info;         // kind flag, text

    // --- visitors ---
    Event<Visitor*> VisitorDestroyed;                           // visitor
    Event<> AutoRemoveOfflineVisitor;                           // none
    Event<Visitor*> VisitorStateChanged;                        // visitor
    Event<Visitor*> VisitorVisitingWeb;                         // visitor
    Event<Visitor*> VisitorChattingWithMe;                      // visitor
    Event<Visitor*, Operator*> VisitorChattingWithOthers;       // visitor, operator
    Event<Visitor*> VisitorOffline;                             // visitor
    Event<Visitor*> VisitorWaitForChatting;                     // visitor
    Event<Visitor*> VisitorPropertyChanged;                     // visitor
    Event<Visitor*, Text, int> VisitorSendMsgToMe;              // visitor, text, flag (17 a file)
    Event<Visitor*, Text> VisitorTracingInfo;                   // visitor, page URL
    Event<Visitor*, int, bool&> QueryFlag;                      // visitor, flag, answer (out)
    Event<Visitor*> ShowNormalVisitorInfoPage;                  // visitor
    Event<Operator*, Visitor*, Text> OperatorTransferChatToMe;  // operator, visitor, reason
    Event<Visitor*, Text> MyTransferRefused;                    // visitor, reason
    Event<Visitor*> MyInviteRefused;                            // visitor
    Event<Text, int> DelBalloonMsg;                             // ID text, balloon kind
    Event<Visitor*, int> EndCoBrowser;                          // visitor, end kind
    Event<Text, bool, Text> HelpBrowseChanged;  // co-browse ID ("" when ended), started, visitor ID
    Event<Text, int> RemoteForOperator;                         // visitor ID, answer
    Event<::Kestrum::Velquin::TrustfulVisitor*> TrustfulVisitorChanged;  // the message's entry
    Event<::Kestrum::Velquin::TrustfulVisitorInfoUrlMsg*> TrustfulVisitorInfoUrl;  // message
    Event<> ClientInfo;                                                            // none

    // --- the current visitor ---
    Event<> CurVisitorChanged;       // none
    Event<> CurVisitorStateChanged;  // none
    Event<> CurChatChanged;          // none
    Event<> CurTracingListChanged;   // none
    Event<> ViewInstantTyping;       // none
    Event<> PersonInformation;       // none
    Event<> ChaterIsTyping;          // none
    Event<Text> InstantTyping;       // preview text

    // --- evaluations ---
    Event<TWaitForEvalue*, int, bool>
        WaitForEvalueComing;  // new entry, 1, start-evaluation setting

    // --- operators and groups ---
    Event<Operator*> MonitoringOperator;     // operator
    Event<Operator*> UnMonitoringOperator;   // operator
    Event<Operator*> OPMClosedOperator;      // operator
    Event<Operator*> OperatorStatusGroup;    // operator
    Event<Operator*> OperatorStatusChanged;  // operator
    Event<> MyStatusChanged;                 // none
    Event<Operator*> OperatorOnline;         // operator
    Event<Operator*> OperatorOffline;        // operator
    Event<Operator*> RemoveOp;               // operator
    Event<Operator*, const std::vector<std::string>&>
        OperatorSkillChange;                                 // operator, skill IDs it lost
    Event<TSkill*> GroupDeleted;                             // the deleted skill group
    Event<> UpdateSkillIDList;                               // none
    Event<::Kestrum::Velquin::GroupInfo*> GroupInfoChanged;  // message
    Event<> OperatorChatChanged;                             // none
    Event<Operator*, bool, Text> OperatorSendMsgToMe;        // operator, broadcast, text
    Event<Text> PictureDelivered;  // address of a picture a file notice's line shows

    // --- SMS ---
    Event<> CurPhoneChatChanged;            // none
    Event<PhoneVisitor*, bool> SmsChatMsg;  // phone visitor, new contact
    Event<PhoneVisitor*> SmsChatClosed;     // phone visitor

    // --- server notices and settings ---
    Event<Text> UnReplyLeavewords;                                // count text
    Event<int> OpNotify;                                          // unread notices
    Event<Text> MessageCenterCount;                               // count text
    Event<Text> WhiteUrlList;                                     // list text
    Event<Text> Advertisement;                                    // URL
    Event<int64_t, int64_t, int64_t> FlowCapacityInfo;            // bnfc, tfc, cfc
    Event<bool, Text, Text> ForBiddenWords;                       // enabled, words, element text
    Event<::Kestrum::Velquin::ConfigMsg*> ConfigMsg;              // message
    Event<int, Text, Text, Text> AccountTypeInfo;                 // atp, ana, sg, text
    Event<::Kestrum::Velquin::FunctionControl*> FunctionControl;  // message
    Event<LMDownMessage*> DownMessageArrived;                     // message

    // --- canned knowledge ---
    Event<::Kestrum::Velquin::FAQ*> FAQChanged;                // message or new model
    Event<::Kestrum::Velquin::FUF*> FUFChanged;                // message
    Event<::Kestrum::Velquin::PersonFAQ*> PersonFAQChanged;    // message or new model
    Event<::Kestrum::Velquin::Favor*> FavorChanged;            // message
    Event<::Kestrum::Velquin::CannedUrl*> CannedUrlChanged;    // message or new model
    Event<::Kestrum::Velquin::FAQLore*, bool> FAQLoreArrived;  // new answer or null, success

    // --- commands and their results ---
    Event<int, LMUpMessage*> UploadFreUFileDone;    // result, command (null from the server list)
    Event<int, LMUpResponse*> DelFreUFileDone;      // result, response
    Event<LMUpMessage*, int> FileSendResult;        // command, result
    Event<LMUpMessage*, bool> UploadFAQDone;        // command, success
    Event<LMUpMessage*, bool> UploadPersonFAQDone;  // command, success
    Event<LMUpMessage*, bool> UploadCannedUrlDone;  // command, success
    Event<LMUpMessage*, bool> UploadFavorDone;      // command, success
    Event<LMUpMessage*> UpCommandQueued;            // command
    Event<LMUpResponse*> UpResponseHandled;         // response record
    Event<bool> ChangePasswordDone;                 // success
};

}  // namespace Kestrum::Velquin
