#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Kestrum::Sim {

struct RecordedRequest;

// What a record command is answered with instead of its document or number.
enum class RecordReply {
    Zero,     // "0"
    Empty,    // ""
    Garbage,  // bytes that are neither XML nor a number
    Silent,   // nothing: the request is held until ReleaseSilent (called after the reply was
              // set) or the server stops, then answered normally
};

// The customer-record commands of the simulated server: 333 to 338 and 3002 on
// "/OperatorServer", 411 and 412 on "/OperatorManagerServer". A request with the wrong
// method (337 and 338 are GETs, the others form posts) is answered "0".
//
// It keeps a small record store and changes it as the commands ask:
// - cards by contact ID ("sim-card-1" 张三 and "sim-card-2" 李四 at start), and the card of
//   each visitor (a visitor not told otherwise has "sim-card-1"); 333 saves (1), gives (2),
//   takes away (3) and makes new cards (4, IDs "sim-new-1", ...); 334 reads a visitor's card
//   (1) or a card (2) and lists cards page by page (3: every card but the visitor's own;
//   4: the cards whose fields contain every condition given);
// - chat records by chat ID ("sim-chat-1" to "sim-chat-3" at start, all of "sim-card-1")
//   and each visitor's chat list (a visitor not told otherwise has the chats its card
//   owns); 335 saves a record's subject, comment and grade (1 and 5; an unknown chat is
//   made), changes (2) or takes away (3) its owner and adds it to a visitor's list (4); 336 lists a visitor's chats (1 and 5), the chats
//   outside the visitor's list (3) or those matching the conditions (4), page by page, and
//   reads one record (2);
// - the subject tree (337, replaced by 411) and the card categories (338, replaced by 412).
// A test may instead set the body of a command and action (SetAnswer) or a RecordReply.
class SimRecords {
public:
    // The server's stylesheet for stored chats and where the server serves it; each line
    // element "l" of a chat becomes a paragraph with its speaker ("who") in bold.
    static constexpr const char* kStylesheetPath =
        "/chatHtmlFiles/chatContentDetailForOperator.xsl";
    static const std::string& Stylesheet();

    SimRecords();

    // Whether `path` (below the root path) and `cmd` name a record command.
    static bool Handles(const std::string& path, int cmd);

    // The answer to a record command (blocks for a Silent reply).
    std::string Answer(const RecordedRequest& request);

    // The body of `cmd` for `action` (-1: every action without an entry of its own).
    void SetAnswer(int cmd, int action, std::string body);
    void ClearAnswers();
    // The next `times` requests of `cmd` and `action` (-1: any action; `times` -1: all
    // of them) are answered with `reply`; their store changes are not made.
    void SetReply(int cmd, int action, RecordReply reply, int times = -1);
    // Lets every held (Silent) request be answered; later ones are held again.
    void ReleaseSilent();
    // Releases held requests for good (the server stops).
    void Stop();

    // --- the store ---
    // Adds or replaces a card; `fields` by attribute name of the card document ("na",
    // "em", "cgy", ...).
    void PutCard(const std::string& contactId, std::map<std::string, std::string> fields);
    // The fields of a card by attribute name; empty when there is none.
    std::map<std::string, std::string> Card(const std::string& contactId) const;
    size_t CardCount() const;
    // The contact ID of a visitor's card ("" for none).
    std::string VisitorCard(const std::string& visitorId) const;
    void SetVisitorCard(const std::string& visitorId, const std::string& contactId);

    struct Chat {
        std::string contactId = "sim-card-1";
        std::string name = "张三";
        int64_t pickMs = 1700000005000;
        std::string subject = "12#####售前/价格";
        std::string comment;
        int grade = 2;
        std::string email;
        std::string flag;
        std::string area = "中国|广东|深圳市";  // country, province, city
        std::string content;                    // the chat XML ("<chat>...</chat>")
    };
    void PutChat(const std::string& chatId, Chat chat);
    // The chat record; a default one when there is none.
    Chat GetChat(const std::string& chatId) const;
    std::vector<std::string> VisitorChats(const std::string& visitorId) const;
    void SetVisitorChats(const std::string& visitorId, std::vector<std::string> chatIds);
    // Entries per page of the visitor chat lists (2 at start) and of the searches (10).
    void SetPageSizes(int visitorChats, int searches);

    std::vector<std::string> Categories() const;
    // The folders and subjects of the subject tree, as command 411 sends them.
    std::string SubjectItems() const;

    // The value of a field of a form body, percent-decoded; "" when missing.
    static std::string FormValue(const std::string& body, const std::string& name);

private:
    struct Hold {
        RecordReply reply;
        int times;
        uint64_t generation;  // a Silent reply waits until a release after it was set
    };
    std::string Process(int cmd, int action, const std::string& body);
    std::string ContactAnswer(int action, const std::string& body);
    std::string ChatAnswer(int action, const std::string& body);
    std::string CardXml(const std::string& visitorId, const std::string& contactId) const;
    std::string ChatRecordXml(const std::string& chatId) const;
    std::string ChatListXml(const std::string& visitorId, int action, int page, int pageSize,
                            const std::vector<std::string>& ids) const;
    std::vector<std::string> VisitorChatsLocked(const std::string& visitorId) const;
    std::string VisitorCardLocked(const std::string& visitorId) const;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    uint64_t releaseGeneration_ = 0;
    bool stopped_ = false;
    std::map<std::pair<int, int>, std::string> answers_;
    std::map<std::pair<int, int>, Hold> replies_;

    std::map<std::string, std::map<std::string, std::string>> cards_;
    std::map<std::string, std::string> visitorCards_;
    int newCards_ = 0;
    std::map<std::string, Chat> chats_;
    std::map<std::string, std::vector<std::string>> visitorChats_;
    std::map<std::string, std::string> cookieVisitors_;  // cookie ID → visitor ID, as seen
    int visitorPageSize_ = 2;
    int searchPageSize_ = 10;
    std::vector<std::string> categories_;
    std::string subjectItems_;
};

}  // namespace Kestrum::Sim
