#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "crm/RecordTypes.h"
#include "session/TextKeyTable.h"
#include "util/SharedText.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class ChattingActivity;
class VisitingActivity;
class VisitorIndex;

// One visitor of the company's site as the console knows it. Made by the session object
// only (BusinessAgent::AddVisitor) and owned by its visitor map; the state changes only
// through BusinessAgent::SetVisitorState. Texts are UTF-8.
//
// The user ID, the current record ID and the stored-chat summaries are searched by the
// session's lookups, which keep an index of them: they change only through their setters.
//
// The texts that repeat across visitors (place, language, entry and referrer, server,
// page title, the chat's entry details) are SharedTexts: a console holds thousands of
// visitors, most of them from a few places through a few pages.
class Visitor : public std::enable_shared_from_this<Visitor> {
public:
    // One visited page.
    struct TracingInfo {
        std::string Url;
        std::string Title;
        std::string Cn;  // code group name
        int32_t Flag = 1;
        int64_t Time = 0;  // 999999 when the message's text was not a number
        friend bool operator==(const TracingInfo&, const TracingInfo&) = default;
    };
    struct ClientInfo {
        std::string Browser;
        std::string OS;
        std::string Screen;
        friend bool operator==(const ClientInfo&, const ClientInfo&) = default;
    };
    using OrderRow = std::map<std::string, std::string>;
    // What only some visitors carry: a trusted customer's details, orders, stored chat
    // records, the chat's evaluation, co-browse and remote-help state. Kept apart and made
    // on the first write, so the thousands of visitors that never need it do not hold it.
    struct DetailPart {
        std::string UserType;
        std::string TrustedMemo;
        std::map<std::string, std::vector<OrderRow>> Orders;
        std::string UnsentInput;
        int32_t ChatDescPage = 0;
        int32_t ChatDescTotal = 0;
        int32_t ChatDescPageCount = 0;
        std::map<std::string, ChatDetail> ChatDetails;
        std::string ChatSubject;
        std::string ChatMemo;
        std::string TrustedVid;
        std::string TrustedCity;
        std::string Corp;
        std::string TrustedLoginName;
        std::string LoginType;
        std::string Products;
        std::string UserMemo;
        std::string InstallAddr;
        int32_t TrustLevel = 0;
        std::string CertificateNum;
        ClientInfo Client;
        // The co-browse ID the server gave the running co-browse (kept for ending it).
        std::string CoBrowseId;
        std::string Business;
        std::string RemoteHelpID;
        std::string RemoteHelpSum;
    };

    explicit Visitor(std::string id);
    // Keeps the visitor's last display name and ID in its chats, which outlive it.
    ~Visitor();
    Visitor(const Visitor&) = delete;
    Visitor& operator=(const Visitor&) = delete;

    // TrustedName for a trusted visitor (Kind 1), else the card's name; the ID when that
    // is blank. The name is returned as stored (untrimmed).
    const std::string& GetDisplayName() const;
    std::string GetShowName() const { return GetDisplayName(); }
    // RecordID, or "" when it is "-1".
    std::string GetRecordID() const;

    int32_t GetState() const { return State; }
    int32_t GetPrevState() const { return PrevState; }

    // The rarely used part: read as empty defaults until the first EditDetails().
    const DetailPart& Details() const;
    DetailPart& EditDetails();
    // Clears the chat's evaluation texts without making the rarely used part.
    void ClearChatEvaluation();

    // The visitor's contact card. Every visitor has a name; the whole card is made only
    // when it is read or stored (the card and record windows), its name kept in step.
    const std::string& CardName() const { return cardName_; }
    void SetCardName(std::string name);
    const ContactDetail& Card() const;
    // Stores the card as the server gave it or took it; from then on the card is loaded.
    void SetCard(ContactDetail card);
    bool CardLoaded() const { return cardLoaded_; }

    // --- the indexed fields ---
    const std::string& GetUserID() const { return UserID; }
    void SetUserID(std::string userId);
    const std::string& GetRawRecordID() const { return RecordID; }
    void SetRecordID(std::string recordId);
    const std::vector<ChatDesc>& GetChatDescs() const { return ChatDescs; }
    void SetChatDescs(std::vector<ChatDesc> descs);

    std::vector<TracingInfo> TracingList;  // newest first, at most 20
    const std::string ID;
    std::string IP;
    Util::SharedText Location;
    Util::SharedText Ser;
    Util::SharedText Key;
    Util::SharedText Ref;
    Util::SharedText StateKey = "3-2";
    Util::SharedText EnterUrl;
    Util::SharedText Cn;
    Util::SharedText Alias;
    Util::SharedText Page;
    Util::SharedText ShopID;
    Util::SharedText ChannelType;
    Util::SharedText VersionCode;
    Util::SharedText ServerUrl;
    Util::SharedText LoginName;
    // The activities belong to the session object's ActivityList.
    std::vector<VisitingActivity*> VisitList;
    std::vector<ChattingActivity*> PastChats;
    VisitingActivity* CurVisit = nullptr;
    ChattingActivity* CurChat = nullptr;
    int64_t EnterTime = -1;
    int64_t LastLineTime = -1;
    int64_t UnansweredSince = 0;
    int64_t UnansweredSince2 = 0;
    int64_t LeaveTime = -1;
    int64_t RequestWaitSeconds = 0;
    Util::SharedText CurPageTitle;
    Util::SharedText Language;
    std::string Ckid;
    Util::SharedText Country;
    Util::SharedText Province;
    Util::SharedText City;
    std::string TrustedName;
    Util::SharedText QuestionType;
    // The numbers and flags side by side, so that they leave no holes between the texts.
    int32_t Kind = 0;  // 1 a trusted customer
    int32_t NewMessageCount = 0;
    int32_t VisitorType = 3;
    int32_t Tms = 0;
    int32_t ChatGrade = 5;
    int32_t AutoMessageCount = 0;
    bool WrittenFlag = false;
    bool CardRequested = false;
    bool Evaluated = false;
    bool UnansweredLine = false;
    bool NewChat = false;
    bool CoBrowsing = false;
    bool Inserted = false;
    bool TakenOver = false;
    bool QuestionnaireSent = false;
    bool InfoFormSent = false;

private:
    friend class BusinessAgent;
    friend class VisitorIndex;

    int32_t State = -1;
    int32_t PrevState = -1;
    std::string UserID;
    std::string RecordID = "-1";
    std::vector<ChatDesc> ChatDescs;
    VisitorIndex* index_ = nullptr;  // the session's index while the visitor is in its map
    std::unique_ptr<DetailPart> details_;
    std::string cardName_;
    mutable std::unique_ptr<ContactDetail> card_;  // made by the first Card() or SetCard()
    bool cardLoaded_ = false;
};

// The session's index of the visitors' IDs, user IDs and record IDs (current and stored),
// so that the lookups need neither walk every visitor nor descend the ordered map. Each
// value maps to the visitors that carry it, in key order; the lookups read flat tables of
// the first of them, one slot per lookup.
class VisitorIndex {
public:
    void Attach(Visitor& visitor);
    void Detach(Visitor& visitor);
    // The visitor under its ID; null when none.
    Visitor* ByID(const std::string& id) const { return byId_.Find(id); }
    // The first visitor in key order under the value; null when none.
    Visitor* FirstByUserID(const std::string& userId) const { return byUser_.first.Find(userId); }
    Visitor* FirstByRecordID(const std::string& recordId) const {
        return byRecord_.first.Find(recordId);
    }

private:
    friend class Visitor;
    // Per value: the visitors that carry it, in key (visitor ID) order, each with the number
    // of times it carries it; and the first of them for the lookups. Nearly every value has
    // one carrier, so a small sorted vector rather than a map node per carrier.
    using Carriers = std::vector<std::pair<Visitor*, int>>;
    struct Postings {
        std::unordered_map<std::string, Carriers> carriers;
        TextKeyTable<32> first;  // long keys kept by `carriers`
    };
    static void Add(Postings& postings, const std::string& value, Visitor& visitor);
    static void Remove(Postings& postings, const std::string& value, const Visitor& visitor);
    // Where the visitor's ID stands (or would stand) among the carriers.
    static Carriers::iterator Position(Carriers& carriers, const std::string& visitorId);
    void AddRecord(const std::string& recordId, Visitor& visitor);
    void RemoveRecord(const std::string& recordId, const Visitor& visitor);

    // Visitor IDs are longer than user and record IDs: their slots are a whole line.
    TextKeyTable<64> byId_;  // long keys kept by the visitors' IDs
    Postings byUser_;
    Postings byRecord_;
};

}  // namespace Kestrum::Velquin
