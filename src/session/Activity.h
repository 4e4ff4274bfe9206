#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/SessionClock.h"

namespace Kestrum::Velquin {

class Operator;
class Visitor;

// The base of the activity logs: a visitor's page visits, a visitor chat, the operator
// chat and an SMS conversation. Times are server times in ms since 1970.
class Activity {
public:
    Activity() = default;
    explicit Activity(int64_t startTime) : StartTime(startTime) {}
    virtual ~Activity() = default;
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    int64_t StartTime = -1;
    int64_t EndTime = -1;
    bool Ended = false;
};

// One page-visit log of a visitor.
class VisitingActivity : public Activity {
public:
    // One visited page, with the values of the tracing message.
    struct TracingItem {
        int64_t Time = 0;   // tm
        int32_t Act = 0;    // act
        std::string Url;    // url
        std::string Title;  // na
        std::string Key;    // key
        std::string Ref;    // ref
        std::string Cn;     // cn
        friend bool operator==(const TracingItem&, const TracingItem&) = default;
    };

    VisitingActivity(int64_t startTime, Visitor* visitor);
    // The visitor while it exists; null once it was freed.
    Visitor* GetVisitor() const;
    // The visitor's ID, kept after the visitor was freed.
    const std::string& GetVisitorID() const { return visitorId_; }

    std::vector<TracingItem> Items;

private:
    std::weak_ptr<Visitor> visitor_;
    std::string visitorId_;
};

// A decision link the console put into a chat line: the operator accepts or refuses a
// remote-assistance step, or cancels a visitor's file offer. The link is known by a
// random token only; the anchor targets "#" + token, and markup from the peer never
// makes a link (a peer cannot guess a token the console has not shown).
struct DecisionLink {
    enum class Kind { RemoteAccept, RemoteRefuse, FileCancel };

    std::string Token;  // 32 hex digits (128 random bits)
    Kind LinkKind = Kind::RemoteAccept;
    std::string Step;       // remote steps "11", "12", "22", "33"; the file's ID for a cancel
    std::string VisitorID;  // the visitor the decision is about
    std::string FileName;   // a cancel: the name of the visitor's file as shown (plain text)

    // The anchor of the link around `textHtml` (console HTML).
    std::string Anchor(std::string_view textHtml) const;
    friend bool operator==(const DecisionLink&, const DecisionLink&) = default;
};

// 128 random bits as 32 lower-case hex digits.
std::string MakeLinkToken();

// One chat with a visitor.
class ChattingActivity : public Activity {
public:
    static constexpr int32_t kMessage = 0;  // a line with a sender
    static constexpr int32_t kPlain = 1;    // console HTML as it is
    static constexpr int32_t kJoined = 3;   // a line of another operator in a joined chat
    static constexpr int32_t kFromVisitor = 0;
    static constexpr int32_t kFromOperator = 1;

    // One line. `Text` is stored safe: console HTML with escaped values, or outside
    // markup passed through the sanitizer (see AddPeerLine).
    struct ChattingItem {
        ChattingItem(int64_t time, int32_t kind, int32_t sender, std::string text)
            : Time(time), Kind(kind), Sender(sender), Text(std::move(text)) {}

        std::string TimeText;  // filled by the first rendering where the kind asks for it
        int64_t Time = 0;
        int32_t Kind = 0;
        int32_t Sender = 0;
        std::string SenderName;  // kind 3: the joined operator's name (plain text)
        std::string Text;
        std::vector<DecisionLink> Links;  // the decision links inside Text
    };

    // `clock` gives LastPushTick and the time of lines rendered without one; the system
    // clock when null.
    ChattingActivity(int64_t startTime, Visitor* chater, Operator* op, bool flag, bool isNew,
                     std::shared_ptr<const SessionClock> clock = nullptr);

    // The visitor while it exists; null once it was freed.
    Visitor* GetChater() const;
    const std::string& GetChaterID() const { return chaterId_; }
    // The visitor's display name: its current one while it exists, else the last known.
    const std::string& GetChaterName() const;
    // Called by the visitor as it is freed: keeps its last display name.
    void ChaterGone(std::string lastName);
    Operator* GetOp() const;
    void SetOp(Operator* op);

    // Appends a line whose text is console HTML (values already escaped).
    ChattingItem& AddLine(int64_t time, int32_t kind, int32_t sender, std::string html);
    // Appends a line whose text came from outside (visitor, server): sanitized.
    ChattingItem& AddPeerLine(int64_t time, int32_t kind, int32_t sender, std::string_view markup);

    // The chat HTML of every item, or of the items from index `from` on (the lines added
    // since a display last rendered `from` items). Fills TimeText where the kind asks.
    std::string ToHtml(size_t from = 0);

    // Declared first, the flags fill the base's tail after Ended rather than a word each.
    bool IsNew = false;
    bool Flag = false;
    int64_t MsgTime = 0;
    std::vector<ChattingItem> Items;
    // Goes up whenever a line that a display may already show changes or goes, so a
    // display that only appended new lines knows to render the chat again.
    uint64_t Revision = 0;
    int64_t LastPushTick = 0;
    std::string RecordID = "-1";

    // What only chats with several operators or a transfer carry. Kept apart and made on
    // the first write, so the thousands of colleagues' chats of the chat lists do not hold
    // it.
    struct HandOverPart {
        std::vector<std::string> Participants;  // the other operators of a joined chat
        std::string Reason;  // why the chat was handed to me (a transfer's reason, as sent)
        // A transfer of mine under way: from the own operator to an operator (none for a
        // transfer to a skill group).
        std::weak_ptr<Operator> TransferFrom;
        std::weak_ptr<Operator> TransferTo;
    };
    // The rarely used part: read as empty defaults until the first EditHandOver().
    const HandOverPart& HandOver() const;
    HandOverPart& EditHandOver();
    // The other operators in the chat; empty for a chat of one operator.
    const std::vector<std::string>& Participants() const { return HandOver().Participants; }
    // Stores the other operators; an empty list makes no part.
    void SetParticipants(std::vector<std::string> ids);
    const std::string& Reason() const { return HandOver().Reason; }
    // Forgets a transfer of mine (it failed) without making the part.
    void ClearTransfer();

private:
    void AppendItemHtml(std::string& out, ChattingItem& item, const std::string& chaterName,
                        const std::string& opName, const std::string& nowText);

    std::weak_ptr<Visitor> chater_;
    std::string chaterId_;
    std::string chaterName_;
    std::weak_ptr<Operator> op_;
    std::shared_ptr<const SessionClock> clock_;
    // The last names rendered and their escaped forms, so a rendering of a few new lines
    // escapes nothing again. Made by the first rendering: most chats (colleagues' ones in
    // the chat lists) are never rendered.
    struct RenderedNames {
        std::string chater, escapedChater;
        std::string op, escapedOp;
    };
    std::unique_ptr<RenderedNames> rendered_;
    std::unique_ptr<HandOverPart> handOver_;
};

// The operator-to-operator chat; one per session.
class OperatorChattingActivity : public Activity {
public:
    struct OperatorChattingItem {
        int64_t Time = 0;              // 0 for a notice without time
        int32_t Kind = 0;              // 0 a message line, 1 a plain line (console HTML)
        std::weak_ptr<Operator> From;  // empty for a notice
        std::weak_ptr<Operator> To;    // empty for a line to all or a notice
        std::string Text;
    };
    std::vector<OperatorChattingItem> Items;
};

// One SMS conversation.
class PhoneVisitorActivity : public Activity {
public:
    struct SmsContentItem {
        SmsContentItem(int64_t time, std::string text, int32_t kind)
            : Time(time), Text(std::move(text)), Kind(kind) {}
        int64_t Time = 0;
        std::string Text;  // stored safe, like chat lines
        int32_t Kind = 0;  // 0 the operator's, 1 the phone visitor's, else a plain line
        friend bool operator==(const SmsContentItem&, const SmsContentItem&) = default;
    };
    std::string RecordID;
    std::vector<SmsContentItem> Items;
};

}  // namespace Kestrum::Velquin
