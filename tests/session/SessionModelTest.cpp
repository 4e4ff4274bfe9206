// Lookups, the visitor, operator and phone-visitor models, and the chat HTML.
#include <gtest/gtest.h>

#include <random>

#include "session/BlockLists.h"
#include "session/SessionTestSupport.h"
#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"
#include "util/VelquinHelper.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Strings = std::vector<std::string>;

namespace {

// Every test here gets the fixture's agent, fake clock and main fake channel, all rebuilt by SetUp
// before each test.
class SessionModel : public Kestrum::Test::SessionFixture {};

// Builds a chat description carrying only a chat ID; the lookup tests use these IDs as stored chat
// records that FindVisitorByRecordID must also match.
ChatDesc Desc(std::string id) {
    ChatDesc desc;
    desc.ChatId = std::move(id);
    return desc;
}

// Turns a lookup result into its ID or "null", so a table of cases can compare hits and misses as
// plain strings.
std::string IdOf(const Visitor* v) {
    return v ? v->ID : "null";
}

// Every lookup compares its key exactly and is case-sensitive; blank or all-space keys find
// nothing. A user ID shared by two visitors resolves to the one earliest in key order. A record ID
// matches a visitor's current record or any of its stored chat descriptions.
TEST_F(SessionModel, Lookups) {
    Visitor* a = MakeVisitor("A1");
    Visitor* b = MakeVisitor("B2");
    Visitor* c = MakeVisitor("C3");
    MakeVisitor("D4");  // blank user ID, record "-1", no stored chats
    a->SetUserID("u-1");
    c->SetUserID("u-1");  // the first in key order wins
    b->SetRecordID("r-100");
    c->SetChatDescs(
        {Desc("r-7"), Desc("r-100")});  // a stored chat: found though its record is "-1"
    MakeOperator("");                   // an operator under the empty ID

    // lookup picks the finder ("id", "user", anything else means record), key is passed unchanged,
    // and expected is the text IdOf should give for the result.
    struct Case {
        const char* lookup;
        std::string key;
        std::string expected;
    };
    // r-7 is held only in C3's stored chat list, while "0" and "-1" behave as no record at all and
    // find nobody.
    const Case cases[] = {
        {"id", "A1", "A1"},        {"id", "a1", "null"},  // case-variant
        {"id", "", "null"},        {"id", "   ", "null"},
        {"id", "Z9", "null"},      {"user", "u-1", "A1"},
        {"user", "U-1", "null"},   {"user", "", "null"},  // not any untrusted visitor
        {"user", " ", "null"},     {"record", "r-7", "C3"},
        {"record", "r-100", "B2"},  // B2's current record comes before C3 in key order
        {"record", "0", "null"},   {"record", "-1", "null"},
        {"record", "  ", "null"},  {"record", " r-7", "null"},  // compared exactly once valid
    };
    for (const Case& k : cases) {
        const std::string lookup = k.lookup;
        // Any lookup name other than "id" or "user" falls to the record finder, so the table needs
        // no third spelling.
        const Visitor* found = lookup == "id"     ? agent->FindVisitor(k.key)
                               : lookup == "user" ? agent->FindVisitorByUserID(k.key)
                                                  : agent->FindVisitorByRecordID(k.key);
        // The streamed lookup name and quoted key identify the failing row.
        EXPECT_EQ(IdOf(found), k.expected) << lookup << " '" << k.key << "'";
    }
    // Unlike AddVisitor, which refuses a blank ID, the operator added under "" above must be
    // found.
    EXPECT_NE(agent->FindOperator(""), nullptr) << "no blank test for operators";
    EXPECT_EQ(agent->FindOperator("nobody"), nullptr);
    EXPECT_EQ(agent->FindPhoneVisitor("139"), nullptr);

    // The index follows every change.
    b->SetRecordID("-1");
    EXPECT_EQ(IdOf(agent->FindVisitorByRecordID("r-100")), "C3");
    // Emptying C3's chat list drops the last holder of r-100.
    c->SetChatDescs({});
    EXPECT_EQ(agent->FindVisitorByRecordID("r-100"), nullptr);
    // Clearing A1's user ID hands u-1 to C3, the next holder in key order.
    a->SetUserID("");
    EXPECT_EQ(IdOf(agent->FindVisitorByUserID("u-1")), "C3");
    // Erasing C3 must also drop it from the user-ID index, leaving u-1 with no owner.
    agent->EraseVisitor("C3");
    EXPECT_EQ(agent->FindVisitorByUserID("u-1"), nullptr);
    EXPECT_EQ(agent->AddVisitor(" "), nullptr) << "no visitor under a blank ID";
}

// At 5,000 random visitors the indexed lookups agree with a walk in key order, with short
// keys and with keys longer than the index keeps in its own slots; once every visitor has
// left, nothing is found.
TEST_F(SessionModel, IndexedLookupsAgreeWithAWalk) {
    // Both rounds re-seed the generator with 12345, so the padded round replays exactly the
    // choices of the short round with longer keys.
    for (const std::string& pad : {std::string(), std::string(48, '-')}) {
        std::mt19937 random(12345);
        // pick(n) gives a value in 0..n-1 from the seeded generator.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // About one record in ten is "-1", which lookups treat as no record; the rest come from
        // 3000 values, so many visitors share a record.
        auto record = [&] {
            return pick(10) == 0 ? std::string("-1") : "r" + pad + std::to_string(pick(3000));
        };
        for (int i = 0; i < 5000; ++i) {
            // Drawing 5000 IDs from 100000 values repeats some IDs, and v is used without a check,
            // so AddVisitor must return a visitor for a repeated ID too.
            Visitor* v = agent->AddVisitor("v" + pad + std::to_string(pick(100000)));
            // About a third of the visitors get one of 800 user IDs, so shared user IDs exercise
            // the first-in-key-order rule.
            if (pick(3) == 0) v->SetUserID("u" + pad + std::to_string(pick(800)));
            v->SetRecordID(record());
            std::vector<ChatDesc> descs;
            // Zero to three stored chat descriptions per visitor, each drawn like a record and so
            // possibly "-1".
            for (int d = pick(4); d > 0; --d) descs.push_back(Desc(record()));
            v->SetChatDescs(std::move(descs));
        }
        // Some change and leave afterwards.
        for (int i = 0; i < 500; ++i) {
            // std::next steps through the Visitors container to a random position; its size is
            // re-read on each round because erasures shrink it.
            auto it = std::next(agent->Visitors.begin(),
                                pick(static_cast<int>(agent->Visitors.size())));
            // Changes go only through the setters and EraseVisitor, which the indexes must follow;
            // an empty user ID takes the visitor out of user lookups.
            switch (pick(3)) {
                case 0:
                    it->second->SetUserID(pick(2) ? "" : "u" + pad + std::to_string(pick(800)));
                    break;
                case 1:
                    it->second->SetRecordID(record());
                    break;
                default:
                    agent->EraseVisitor(it->first);
                    break;
            }
        }
        // Reference answer: the first visitor in iteration order whose user ID equals the key,
        // which the index must reproduce.
        auto walkUser = [&](const std::string& userId) -> const Visitor* {
            for (const auto& [id, v] : agent->Visitors)
                if (v->GetUserID() == userId) return v.get();
            return nullptr;
        };
        // For each visitor in order, the raw current record is checked before its stored chats,
        // and the first visitor matching either wins; the queried keys all start with "r", so "-1"
        // is never matched.
        auto walkRecord = [&](const std::string& recordId) -> const Visitor* {
            for (const auto& [id, v] : agent->Visitors) {
                if (v->GetRawRecordID() == recordId) return v.get();
                for (const ChatDesc& desc : v->GetChatDescs())
                    if (desc.ChatId == recordId) return v.get();
            }
            return nullptr;
        };
        // Checking 900 user keys and 3100 record keys, against 800 and 3000 generated values,
        // compares hits and sure misses alike.
        for (int i = 0; i < 900; ++i) {
            const std::string user = "u" + pad + std::to_string(i);
            ASSERT_EQ(agent->FindVisitorByUserID(user), walkUser(user)) << user;
        }
        for (int i = 0; i < 3100; ++i) {
            const std::string rec = "r" + pad + std::to_string(i);
            ASSERT_EQ(agent->FindVisitorByRecordID(rec), walkRecord(rec)) << rec;
        }
        // Every surviving visitor must be found under its own key.
        for (const auto& [id, v] : agent->Visitors)
            ASSERT_EQ(agent->FindVisitor(std::string(id)), v.get()) << id;

        // The IDs are copied first because EraseVisitor changes the container that would otherwise
        // be iterated.
        std::vector<std::string> ids;
        for (const auto& [id, v] : agent->Visitors) ids.push_back(id);
        for (const std::string& id : ids) agent->EraseVisitor(id);
        // Once all are erased, no ID, record or user key may resolve: the indexes must hold no
        // stale pointers.
        for (const std::string& id : ids) ASSERT_EQ(agent->FindVisitor(id), nullptr) << id;
        for (int i = 0; i < 3100; ++i)
            ASSERT_EQ(agent->FindVisitorByRecordID("r" + pad + std::to_string(i)), nullptr);
        for (int i = 0; i < 900; ++i)
            ASSERT_EQ(agent->FindVisitorByUserID("u" + pad + std::to_string(i)), nullptr);
    }
}

// Kind 1 prefers a non-blank trusted name, kind 0 a non-blank card name, and either falls back to
// the visitor ID; GetDisplayName and GetShowName must agree in every case.
TEST_F(SessionModel, DisplayNamesAndRecordIds) {
    struct Case {
        int kind;
        std::string trustedName, cardName, expected;
    };
    const Case cases[] = {
        {1, "  ", "Card", "v1"},  // a trusted visitor without a trusted name: its ID
        {1, "Boss", "Card", "Boss"},
        {0, "Boss", "  ", "v1"},    // a card name of blanks: the ID
        {0, "", " Ann ", " Ann "},  // kept as stored
    };
    for (const Case& c : cases) {
        // Each case builds its visitor directly, outside the agent, since only naming is checked.
        Visitor v("v1");
        v.Kind = c.kind;
        v.TrustedName = c.trustedName;
        v.SetCardName(c.cardName);
        EXPECT_EQ(v.GetDisplayName(), c.expected);
        EXPECT_EQ(v.GetShowName(), c.expected);
    }
    // A new visitor's defaults: an empty record ID, state -1 and state key "3-2"; a record ID set
    // later is read back unchanged.
    Visitor fresh("v2");
    EXPECT_EQ(fresh.GetRecordID(), "");
    EXPECT_EQ(fresh.GetState(), -1);
    EXPECT_EQ(fresh.StateKey, "3-2");
    fresh.SetRecordID("88");
    EXPECT_EQ(fresh.GetRecordID(), "88");
}

// The card is made only when read or stored; its name and the visitor's card name stay one
// value whichever is written, and a window holding the card sees what is stored later.
TEST_F(SessionModel, TheCardAndTheCardNameStayInStep) {
    // shown is a reference taken before the later writes, so the checks prove that SetCardName and
    // SetCard update the one card object instead of replacing it.
    Visitor v("v1");
    v.SetCardName("Ann");
    const ContactDetail& shown = v.Card();
    EXPECT_EQ(shown.Name, "Ann");
    EXPECT_EQ(shown.ContactId, "-1") << "a card never stored has the defaults";

    v.SetCardName("Bea");
    EXPECT_EQ(shown.Name, "Bea");
    // Storing a whole card also sets the card name and, through it, the display name.
    ContactDetail stored;
    stored.ContactId = "card-7";
    stored.Name = "Cy";
    stored.Phone1 = "123";
    v.SetCard(stored);
    EXPECT_EQ(&v.Card(), &shown) << "the card stays where a window holds it";
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(v.CardName(), "Cy");
    EXPECT_EQ(v.GetDisplayName(), "Cy");

    // A card stored before it was ever read must still be the one later reads return.
    Visitor fresh("v2");
    ContactDetail first;
    first.Name = "Dee";
    fresh.SetCard(first);  // stored before it was ever read
    EXPECT_EQ(fresh.CardName(), "Dee");
    EXPECT_EQ(fresh.Card(), first);
}

// A chat's other operators, a transfer's reason and a transfer under way are kept apart
// until first written: each keeps its value whatever is written to the others, and an
// empty list of operators empties a chat that had some.
TEST_F(SessionModel, AChatsHandOverPartKeepsWhatWasWritten) {
    Operator* op = MakeOperator("7");
    Operator* other = MakeOperator("8");
    Visitor* v = MakeVisitor("v1");
    // A new chat starts with no participants and an empty reason, and emptying or clearing them
    // before anything was written must leave them that way.
    ChattingActivity chat(0, v, op, false, true);
    EXPECT_TRUE(chat.Participants().empty());
    EXPECT_EQ(chat.Reason(), "");
    chat.SetParticipants({});
    chat.ClearTransfer();
    EXPECT_TRUE(chat.Participants().empty()) << "nothing written, nothing read";

    // EditHandOver gives write access to the hand-over part that HandOver and Reason read;
    // TransferTo holds only a weak reference to the other operator.
    chat.SetParticipants({"op3", "op4"});
    chat.EditHandOver().Reason = "busy";
    chat.EditHandOver().TransferTo = other->weak_from_this();
    EXPECT_EQ(chat.Participants(), (std::vector<std::string>{"op3", "op4"}));
    EXPECT_EQ(chat.Reason(), "busy");
    EXPECT_EQ(chat.HandOver().TransferTo.lock().get(), other);

    chat.ClearTransfer();
    EXPECT_TRUE(chat.HandOver().TransferTo.expired());
    EXPECT_EQ(chat.Reason(), "busy") << "a failed transfer keeps the reason it was given";
    chat.SetParticipants({});
    EXPECT_TRUE(chat.Participants().empty()) << "the joined operators left";
    EXPECT_EQ(chat.Reason(), "busy");

    ChattingActivity fresh(0, v, op, false, true);
    EXPECT_TRUE(fresh.Participants().empty()) << "another chat shares none of it";
    EXPECT_EQ(fresh.Reason(), "");
}

// A null visitor counts as removable, and the visitor in state 0 never is. A visitor in state 16
// is kept while any waiting or submitted evaluation names a record of its: the open chat's, a past
// chat's or its own.
TEST_F(SessionModel, OfflineVisitorsLeaveOnlyWithoutPendingEvaluations) {
    Visitor* browsing = MakeVisitor("a", 0);
    Visitor* plain = MakeVisitor("b", 16);
    Visitor* open = MakeVisitor("c", 16);
    Visitor* archived = MakeVisitor("d", 16);
    Visitor* current = MakeVisitor("e", 16);
    // Each blocked visitor ties its record to an evaluation differently: c through its current
    // chat, d through a past chat, e through its own record ID.
    OpenChat(*open)->RecordID = "m-1";
    // The archived chat is owned by the agent through AddActivity; PastChats holds only a pointer
    // to it.
    auto* old =
        agent->AddActivity(std::make_unique<ChattingActivity>(0, archived, nullptr, false, true));
    old->RecordID = "m-2";
    archived->PastChats.push_back(old);
    current->SetRecordID("m-3");
    agent->WaitingEvaluations.Add("c", " m-1 ", "", "", "", 5, "", "", false);  // trimmed match
    agent->SubmittedEvaluations.Add("d", "m-2", "", "", "", 5, "", "", false);
    agent->WaitingEvaluations.Add("e", "m-3", "", "", "", 5, "", "", false);
    EXPECT_TRUE(agent->CanRemoveOfflineVisitor(nullptr));
    EXPECT_FALSE(agent->CanRemoveOfflineVisitor(browsing));
    EXPECT_TRUE(agent->CanRemoveOfflineVisitor(plain));
    EXPECT_FALSE(agent->CanRemoveOfflineVisitor(open));
    EXPECT_FALSE(agent->CanRemoveOfflineVisitor(archived));
    EXPECT_FALSE(agent->CanRemoveOfflineVisitor(current));
    // Only b is listed, since a is in state 0 and c, d and e each have an evaluation pending.
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), Strings{"b"});
}

// The cache prefix is the company ID with each ':' made '_' and stays empty until a company ID is
// set; the other checks pin the agent's defaults.
TEST_F(SessionModel, CachePrefixAndDefaults) {
    EXPECT_EQ(agent->GetCachePrefix(), "");
    agent->SetCompanyId("12:3:4");
    EXPECT_EQ(agent->GetCachePrefix(), "12_3_4");
    agent->SetCompanyId("plain");
    EXPECT_EQ(agent->GetCachePrefix(), "plain");
    EXPECT_TRUE(agent->Active);
    EXPECT_EQ(agent->TrustLevelThreshold, 5);
    EXPECT_EQ(agent->FAQVersion, "-1");
    EXPECT_EQ(agent->CannedUrlVersion, "-1");
    EXPECT_EQ(agent->PersonFAQVersion, "-1");
    EXPECT_NE(agent->OperatorChat, nullptr);
    EXPECT_EQ(agent->GetOwnOperator()->Role, Operator::kRoleOperator);
}

// A process exiting under the session: one logout per channel with a session (none to a
// channel that never logged in), every channel stopped, no event (no window may be
// touched); the wait gives up on a sending thread that does not end in time.
TEST_F(SessionModel, TheLogoutAtExitReachesEveryChannelWithASessionAndStopsThemAll) {
    // The fixture's main channel plus two more: second is also registered under an alias URL, and
    // unlogged has an empty session ID.
    auto* second = Kestrum::Test::AddFakeChannel(*agent, "http://b.example/velquin");
    agent->SetController("http://b-alias.example", second);  // one channel under two URLs
    auto* unlogged = Kestrum::Test::AddFakeChannel(*agent, "http://c.example/velquin");
    unlogged->SetSessionId("");
    Kestrum::Test::EventRecorder events(agent->Events());

    // The logout reports true while every sending thread ends within the wait, even one of 0 ms.
    EXPECT_TRUE(agent->LogoutForExit(std::chrono::milliseconds(0)));
    // Each logged-in channel receives exactly one command, code 302, addressed to its own base
    // URL, not to the alias.
    for (auto* fake : {channel, second}) {
        EXPECT_EQ(fake->PostedCodes(), std::vector<int32_t>{302}) << fake->GetBaseUrl();
        EXPECT_EQ(fake->posted.at(0)->GetServerUrl(), fake->GetBaseUrl());
    }
    EXPECT_TRUE(unlogged->posted.empty());
    for (auto* fake : {channel, second, unlogged}) EXPECT_EQ(fake->stops, 1);
    EXPECT_EQ(events.calls, std::vector<std::string>{});

    // A second call, with second's sending thread not ending, must report that the wait gave up.
    second->sendingEnds = false;
    EXPECT_FALSE(agent->LogoutForExit(std::chrono::milliseconds(0)));
}

// Registering a channel under two URLs must not make the agent count it twice in any agent-wide
// operation.
TEST_F(SessionModel, ChannelOperationsReachEveryChannelOnce) {
    auto* second = Kestrum::Test::AddFakeChannel(*agent, "http://b.example/velquin");
    agent->SetController("http://b-alias.example", second);  // one channel under two URLs
    // Activation, poll rate, deactivation and termination each go once to each channel.
    agent->ActivateAgents();
    agent->SetPollRate(0.5f);
    agent->DeactivateAgents();
    agent->TerminateAgents();
    for (auto* fake : {channel, second}) {
        EXPECT_EQ(fake->activations, 1);
        EXPECT_EQ(fake->deactivations, 1);
        EXPECT_EQ(fake->stops, 1);
        EXPECT_EQ(fake->pollRates, std::vector<float>{0.5f});
    }
    EXPECT_EQ(agent->GetControllerByServer("http://b-alias.example"), second);
    EXPECT_EQ(agent->GetControllerByServer("http://unknown.example"), nullptr);
    EXPECT_EQ(agent->FindController(kServer), nullptr) << "a fake is no controller with threads";

    // Posted commands come back as results: each reported once, in order.
    agent->ActionConnectivityTest();
    EXPECT_EQ(channel->posted.size(), 1u);
    EXPECT_EQ(second->posted.size(), 1u) << "once per channel, whatever its URLs";
    // Recording starts after the posts, so only the answers' UpResponseHandled events are counted.
    Kestrum::Test::EventRecorder events(agent->Events(), {"UpResponseHandled"});
    // AnswerNext returns channel's single command as a result, AnswerAll returns second's, and a
    // further AnswerNext finds nothing left; each answer fires UpResponseHandled once, its pointer
    // argument shown as obj.
    EXPECT_TRUE(channel->AnswerNext(*agent, 1));
    second->AnswerAll(*agent, 0);
    EXPECT_FALSE(channel->AnswerNext(*agent, 1));
    EXPECT_EQ(events.calls, (Strings{"UpResponseHandled(obj)", "UpResponseHandled(obj)"}));
}

// The scripted server: a batch goes through the real walk into the message handler, which
// reports each message before anything else looks at it.
TEST_F(SessionModel, BatchesReachTheMessageHandlerInDeliveryOrder) {
    Kestrum::Test::EventRecorder events(agent->Events(), {"DownMessageArrived"});
    std::vector<int32_t> seen;
    events.Then("DownMessageArrived", [&] { seen.push_back(0); });
    // The two messages appear in the batch as 818 then 815; FeedBatch returns the type codes in
    // the order the sink received them.
    const auto codes =
        Kestrum::Test::FeedBatch(*agent,
                                 "<msgs><m tp=\"818\" tm=\"2\" vid=\"v1\"/><m tp=\"815\" tm=\"1\" "
                                 "vid=\"v1\" ct=\"hi\"/></msgs>");
    EXPECT_EQ(codes, (std::vector<int32_t>{815, 818})) << "ascending code";
    // One DownMessageArrived per message in the batch.
    EXPECT_EQ(events.calls.size(), 2u);
}

// --- chat HTML ---

std::string Header(const std::string& text, const std::string& colour) {
    return MakeStyledSpan(text, colour, true) + "<br>";
}

// Visitor lines use the escaped card name and always their own time, ignoring any stored time
// text, even at time 0. Operator and joined-operator lines prefer a stored time text and show the
// clock's current time when their time is 0. Sender 5 and kind 1 give the bare text, and kind 2
// only a break.
TEST_F(SessionModel, ChatHtmlOfEveryKind) {
    clock->now = 86400000;  // the local clock: 1970-01-02 08:00:00 at UTC+8
    Operator* op = MakeOperator("7");
    op->Name = "Op<b>";
    Visitor* v = MakeVisitor("v1");
    v->SetCardName("V'\"<i>");
    // The expected name is escaped with the same helper, so the table checks where escaping
    // happens, not which entities are used.
    const std::string name = HtmlEscape(v->CardName());
    struct Case {
        const char* label;
        bool withOp;
        int64_t time;
        int32_t kind;
        int32_t sender;
        std::string timeText;  // stored before rendering
        std::string senderName;
        std::string expected;
    };
    // The text T framed by U+2068 and U+2069, the Unicode directional isolate marks.
    const std::string isolated = "\u2068T\u2069";
    const Case cases[] = {
        // A peer's line (the visitor's, a joined colleague's) stands isolated.
        {"visitor line at time 0", true, 0, 0, 0, "", "",
         Header("访客" + name + "　于 1970-01-01 08:00:00 说:", "#ff8833") + isolated + "<br>"},
        {"visitor line ignores a stored time text", true, 1000, 0, 0, "old", "",
         Header("访客" + name + "　于 1970-01-01 08:00:01 说:", "#ff8833") + isolated + "<br>"},
        {"operator line from its time", true, 3600000, 0, 1, "", "",
         Header(HtmlEscape("Op<b>") + " 于 1970-01-01 09:00:00说:", "#0088FF") + "T<br>"},
        {"operator line keeps its time text", true, 3600000, 0, 1, "2001-01-01 00:00:00", "",
         Header(HtmlEscape("Op<b>") + " 于 2001-01-01 00:00:00说:", "#0088FF") + "T<br>"},
        {"operator line without time, no operator", false, 0, 0, 1, "", "",
         Header(" 于 1970-01-02 08:00:00说:", "#0088FF") + "T<br>"},
        {"other sender", true, 0, 0, 5, "", "", "T<br>"},
        {"plain line", true, 0, 1, 0, "", "", "T<br>"},
        {"joined operator", true, 0, 3, 0, "", "<Bob>",
         Header(HtmlEscape("<Bob>") + " 于 1970-01-02 08:00:00 说:", "#0088FF") + isolated +
             "<br>"},
        {"kind 2", true, 0, 2, 0, "", "", "<br>"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh chat so no lines or stored times carry over; withOp false passes
        // a null operator, whose name then renders empty.
        ChattingActivity chat(0, v, c.withOp ? op : nullptr, false, true, clock);
        auto& item = chat.AddLine(c.time, c.kind, c.sender, "T");
        item.TimeText = c.timeText;
        item.SenderName = c.senderName;
        EXPECT_EQ(chat.ToHtml(), c.expected) << c.label;
    }
    // A chat without lines renders as the empty string.
    ChattingActivity empty(0, v, op, false, true, clock);
    EXPECT_EQ(empty.ToHtml(), "");
}

// The first ToHtml stores each line's time text, so later renderings repeat it after the clock
// moves. ToHtml(n) renders from item n on, and n at or past the end gives "".
TEST_F(SessionModel, ChatHtmlStoresTheFirstRenderingsTimeAndRendersIncrementally) {
    clock->now = 0;
    Visitor* v = MakeVisitor("v1");
    ChattingActivity chat(0, v, nullptr, false, true, clock);
    // Item 0 is an operator line at time 0, which at clock 0 is stored as "1970-01-01 08:00:00".
    chat.AddLine(0, 0, 1, "a");
    chat.AddLine(0, 3, 0, "b").SenderName = "x";
    chat.AddLine(5000, 0, 0, "c");
    const std::string first = chat.ToHtml();
    // An hour later, a recomputed time for item 0 would read 09:00:00, so an unchanged result
    // shows the stored texts were reused.
    clock->Advance(3600000);
    EXPECT_EQ(chat.ToHtml(), first) << "times stored at the first rendering";
    EXPECT_EQ(chat.Items[0].TimeText, "1970-01-01 08:00:00");
    // The new operator line at time 0 is first rendered at clock 3600000, hence 09:00:00 in its
    // heading.
    chat.AddLine(0, 0, 1, "d");
    // ToHtml(3) renders only item 3, so it must equal exactly what the full rendering gained.
    const std::string tail = chat.ToHtml(3);
    EXPECT_EQ(chat.ToHtml(), first + tail);
    EXPECT_NE(tail.find("09:00:00"), std::string::npos) << "the new line's own first rendering";
    EXPECT_EQ(chat.ToHtml(4), "");
    EXPECT_EQ(chat.ToHtml(99), "");
}

// AddPeerLine sanitizes the peer's markup, removing @Pc@ anchors, event handlers and script.
// Decision links come from the agent instead, each with its own 32-character token that
// FindDecisionLink resolves.
TEST_F(SessionModel, PeerMarkupIsSanitizedAndDecisionLinksGoByToken) {
    Visitor* v = MakeVisitor("v1");
    ChattingActivity* chat = OpenChat(*v);
    auto& line = chat->AddPeerLine(1, 0, 0,
                                   "<a name='@Pc@33Accept' href='#@Pc@33Accept'>x</a>"
                                   "<img src=x onerror=alert(1)><script>bad()</script>");
    EXPECT_EQ(line.Text.find("@Pc@"), std::string::npos) << line.Text;
    EXPECT_EQ(line.Text.find("onerror"), std::string::npos) << line.Text;
    EXPECT_EQ(line.Text.find("script"), std::string::npos) << line.Text;

    // The offer's text is assigned after the links are made, so the anchors built by Anchor stay
    // in it as written.
    auto& offer = chat->AddLine(2, 1, 0, "");
    const DecisionLink accept =
        agent->AddDecisionLink(offer, DecisionLink::Kind::RemoteAccept, "33", "v1");
    const DecisionLink refuse =
        agent->AddDecisionLink(offer, DecisionLink::Kind::RemoteRefuse, "33", "v1");
    offer.Text = accept.Anchor("接受") + refuse.Anchor("拒绝");
    EXPECT_EQ(accept.Token.size(), 32u);
    EXPECT_NE(accept.Token, refuse.Token);
    // Anchor puts the token in an href fragment of the form #token.
    EXPECT_NE(offer.Text.find("href='#" + accept.Token + "'"), std::string::npos);
    ASSERT_NE(agent->FindDecisionLink(accept.Token), nullptr);
    EXPECT_EQ(*agent->FindDecisionLink(accept.Token), accept);
    EXPECT_EQ(*agent->FindDecisionLink(refuse.Token), refuse);
    // Neither the @Pc@ name taken from the peer text nor an empty token resolves to a link.
    EXPECT_EQ(agent->FindDecisionLink("@Pc@33Accept"), nullptr);
    EXPECT_EQ(agent->FindDecisionLink(""), nullptr);
    // Each AddDecisionLink call also appends the link to the line's Links, in creation order.
    EXPECT_EQ(offer.Links, (std::vector<DecisionLink>{accept, refuse}));
}

// Hostile names and huge or broken texts reach the chat HTML only escaped or sanitized.
TEST_F(SessionModel, HostileTextsStayText) {
    Visitor* v = MakeVisitor("v1");
    // std::string(..., 5) keeps exactly five bytes, the two leading non-UTF-8 bytes included.
    const std::string names[] = {"<script>x()</script>", "a'\"b", std::string("\xff\xfe<b>", 5),
                                 "@Pc@33Accept"};
    for (const std::string& name : names) {
        v->SetCardName(name);
        // A fresh chat per name; its visitor line's heading shows the card name.
        ChattingActivity chat(0, v, nullptr, false, true, clock);
        chat.AddLine(0, 0, 0, "t");
        const std::string html = chat.ToHtml();
        // Shown as names are (invalid bytes as U+FFFD), then escaped.
        EXPECT_NE(html.find(HtmlEscape(FullShownName(name))), std::string::npos) << name;
        EXPECT_EQ(html.find("<script"), std::string::npos) << name;
        EXPECT_EQ(html.find("<b>"), std::string::npos) << name;
    }
    // 2u << 20 is 2,097,152, so the loop stops at the first whole chunk that reaches that length.
    std::string huge;
    while (huge.size() < (2u << 20)) huge += "<b onclick='x()'>\xc3(</b><a name='@Pc@11Accept'>";
    ChattingActivity chat(0, v, nullptr, false, true, clock);
    // AddPeerLine sanitizes on entry, so the stored line text is checked directly.
    const auto& line = chat.AddPeerLine(0, 0, 0, huge);
    // Beyond the sanitizer's limits the markup stays text: no element survives.
    EXPECT_EQ(line.Text.find("<b "), std::string::npos);
    EXPECT_EQ(line.Text.find("<a "), std::string::npos);
}

// ActivityToHtml finds the record ID in History before the current activity and wraps the body
// once. Sender 1 renders as from the phone, sender 0 as from the agent's side, and any other code
// as bare text and a break; times show only hour, minute and second.
TEST_F(SessionModel, SmsHtml) {
    PhoneVisitor phone;
    phone.PhoneNumber = "139<x>";
    const std::string number = HtmlEscape("139<x>");
    auto older = std::make_unique<PhoneVisitorActivity>();
    older->RecordID = "s1";
    // Each item takes a time, a text and a sender code.
    older->Items.emplace_back(0, "hi", 1);
    older->Items.emplace_back(3600000, "ok", 0);
    older->Items.emplace_back(0, "plain", 7);
    phone.History.push_back(std::move(older));
    auto twin = std::make_unique<PhoneVisitorActivity>();
    twin->RecordID = "s1";  // the same record ID again: History wins
    twin->Items.emplace_back(0, "twin", 7);
    phone.CurActivity = std::move(twin);

    const std::string header = MakeStyledSpan("记录ID:s1", "#999999", false) + "</br>";
    const std::string fromPhone =
        "<b><font size='3' color='#ff8833'><font size='3' "
        "color='#000000'>08:00:00</font>&nbsp;&nbsp;" +
        number +
        "</font></b><font size='3'> 对 </font> <b><font size='3' color='#0088ff'>您</font></b>"
        "<font size='3'> 说:</font><br>\xE2\x81\xA8hi\xE2\x81\xA9<br>";  // the text isolated
    const std::string fromMe =
        "<b><font size='3' color='#0088FF'><font size='3' "
        "color='#000000'>09:00:00</font>&nbsp;&nbsp;您"
        "</font></b><font size='3'> 对 </font> <b><font size='3' color='#ff8833'>" +
        number + "</font></b><font size='3'> 说:</font><br>\xE2\x81\xA8ok\xE2\x81\xA9<br>";
    const std::string olderBody = fromPhone + fromMe + "plain<br>";
    // With the header flag the record-ID span goes before the body; with or without it,
    // WrapChatHtml wraps the whole once.
    EXPECT_EQ(phone.ActivityToHtml("s1", true), VelquinHelper::WrapChatHtml(header + olderBody));
    EXPECT_EQ(phone.ActivityToHtml("s1", false), VelquinHelper::WrapChatHtml(olderBody));
    EXPECT_EQ(phone.ActivityToHtml("nope", true), "");
    // Each conversation renders itself, one page after the other.
    EXPECT_EQ(phone.ToHtml(false),
              VelquinHelper::WrapChatHtml(olderBody) + VelquinHelper::WrapChatHtml("twin<br>"));

    // A new PhoneVisitor already has a current activity with an empty record ID, which
    // ActivityToHtml finds under the empty key.
    PhoneVisitor fresh;
    EXPECT_EQ(fresh.ActivityToHtml("", true),
              VelquinHelper::WrapChatHtml(MakeStyledSpan("记录ID:", "#999999", false) + "</br>"));
    EXPECT_EQ(fresh.ActivityToHtml("", false), VelquinHelper::WrapChatHtml(""));
    fresh.CurActivity.reset();  // a closed conversation
    EXPECT_EQ(fresh.ActivityToHtml("", true), "");
    EXPECT_EQ(fresh.ToHtml(true), "");
}

}  // namespace
