// The rules of a chat's evaluation: what is ticked at first, when a submission is allowed,
// the panel's caption, the queue combo's lines and how an answer settles the lists.
#include <gtest/gtest.h>

#include "session/BusinessAgent.h"
#include "session/EvaluationRules.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"

namespace Kestrum::Velquin {
namespace {

using EvaluationRules::Settlement;

// Each test gets a fresh BusinessAgent, so its waiting and submitted lists start empty and no
// record carries over between cases.
class EvaluationRulesTest : public ::testing::Test {
protected:
    // Registers a visitor with the agent and gives it a record ID and card name. The card name
    // shows up in the panel caption, escaped. The waiting-list captions instead use the name
    // passed to WaitingEvaluations.Add, or the visitor ID when that is empty.
    Visitor* AddVisitor(const std::string& id, const std::string& recordId,
                        const std::string& name = {}) {
        Visitor* v = agent.AddVisitor(id);
        v->SetRecordID(recordId);
        v->SetCardName(name);
        return v;
    }
    // Puts a record straight into the submitted list with fixed values (grade 2, a subject and a
    // memo) and an empty display name. It then overwrites the failure count, so a case can start
    // from any number of earlier failures without calling MarkSubmitted.
    TWaitForEvalue* Submitted(const std::string& visitorId, const std::string& key, bool sms,
                              int failures) {
        TWaitForEvalue* r = agent.SubmittedEvaluations.Add(visitorId, key, "ck", "", "", 2,
                                                           "12#####售前/价格", "好", sms);
        r->Submitted = failures;
        return r;
    }
    BusinessAgent agent;
};

TEST_F(EvaluationRulesTest, FailedSubmissionReturnsWithItsCountWhateverTheVisitor) {
    // A web chat whose visitor is known, one whose visitor left, and an SMS conversation:
    // each goes back to the end of the waiting list with its values and one more failure.
    AddVisitor("v1", "r1");
    // Known visitor: v1 was registered just above, so this record has a live Visitor behind it.
    Submitted("v1", "r1", false, 0);
    // "gone" is never added as a visitor, so returning this record cannot depend on a Visitor
    // object. It starts at two failures, so the check below sees 2 become 3.
    Submitted("gone", "r2", false, 2);
    Submitted("13800000000", "s1", true, 0);
    // A record that was already waiting: returned records are appended after it, so r9 stays at
    // index 0.
    agent.WaitingEvaluations.Add("v9", "r9", "ck9", "九", "", 5, "", "", false);

    // Settling with false is a refusal: the record leaves the submitted list and is appended to
    // the waiting list in the order the answers come.
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "r1", false), Settlement::Returned);
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "r2", false), Settlement::Returned);
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "s1", false), Settlement::Returned);

    EXPECT_EQ(agent.SubmittedEvaluations.Count(), 0);
    const TWaitForEvalueList& waiting = agent.WaitingEvaluations;
    ASSERT_EQ(waiting.Count(), 4);
    struct Row {
        const char* key;
        int failures;
        bool sms;
        const char* caption;
    };
    // Failures each grew by one: 0 to 1, 2 to 3 and 0 to 1. A caption uses the display name when
    // one was given (r9's "九"), otherwise the visitor ID, followed by the record ID in brackets.
    const Row rows[] = {{"r9", 0, false, "评估与访客[九(r9)]的对话"},
                        {"r1", 1, false, "评估与访客[v1(r1)]的对话"},
                        {"r2", 3, false, "评估与访客[gone(r2)]的对话"},
                        {"s1", 1, true, "评估与访客[13800000000(s1)]的对话"}};
    for (int i = 0; i < 4; ++i) {
        const TWaitForEvalue* r = waiting.GetItem(i);
        EXPECT_EQ(r->RecordID, rows[i].key);
        EXPECT_EQ(r->Submitted, rows[i].failures) << rows[i].key;
        EXPECT_EQ(r->IsSms, rows[i].sms) << rows[i].key;
        EXPECT_EQ(waiting.GetCaption(i), rows[i].caption);
    }
    // The subject, memo and grade set by the Submitted helper come back unchanged with the
    // returned record.
    EXPECT_EQ(waiting.GetItem(1)->ChatSubject, "12#####售前/价格");
    EXPECT_EQ(waiting.GetItem(1)->ChatMemo, "好");
    EXPECT_EQ(waiting.GetItem(1)->Grade, 2);
}

TEST_F(EvaluationRulesTest, ASubmittedRecordWaitsForItsAnswerAndComesBackOnFailure) {
    agent.WaitingEvaluations.Add("v1", "r1", "ck1", "一", "售后", 3, "12#####售前/价格", "好",
                                 false);
    agent.WaitingEvaluations.Add("v2", "r2", "ck2", "二", "", 0, "", "", false);
    // Two earlier failures, to show that MarkSubmitted carries the count over rather than
    // resetting it.
    agent.WaitingEvaluations.Find("r1")->Submitted = 2;

    // The first call moves r1 to the submitted list. The second no longer finds it waiting and
    // returns false, as does a key that was never added.
    EXPECT_TRUE(EvaluationRules::MarkSubmitted(agent, "r1"));
    EXPECT_FALSE(EvaluationRules::MarkSubmitted(agent, "r1"));
    EXPECT_FALSE(EvaluationRules::MarkSubmitted(agent, "nobody"));
    ASSERT_EQ(agent.WaitingEvaluations.Count(), 1);
    EXPECT_EQ(agent.WaitingEvaluations.GetItem(0)->RecordID, "r2");
    const TWaitForEvalue* sent = agent.SubmittedEvaluations.Find("r1");
    ASSERT_NE(sent, nullptr);
    // Submitting keeps the count at 2; only a failed settlement adds one.
    EXPECT_EQ(sent->Submitted, 2);
    EXPECT_EQ(sent->Ckid, "ck1");
    EXPECT_EQ(sent->QuestionType, "售后");
    EXPECT_EQ(sent->Grade, 3);
    EXPECT_EQ(sent->ChatSubject, "12#####售前/价格");
    EXPECT_EQ(sent->ChatMemo, "好");

    // Refused: back behind the record still waiting, one failure more.
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "r1", false), Settlement::Returned);
    // r1 goes behind r2, which never left the waiting list, with its count now 2 + 1 = 3.
    ASSERT_EQ(agent.WaitingEvaluations.Count(), 2);
    EXPECT_EQ(agent.WaitingEvaluations.GetItem(1)->RecordID, "r1");
    EXPECT_EQ(agent.WaitingEvaluations.GetItem(1)->Submitted, 3);
    EXPECT_EQ(agent.SubmittedEvaluations.Count(), 0);
}

TEST_F(EvaluationRulesTest, SuccessForgetsSubmittedRecordsAndMarksPanelChats) {
    Visitor* v = AddVisitor("v1", "r1");
    // A record with one failure behind it is still dropped outright on success, not returned to
    // the waiting list.
    Submitted("v1", "r0", false, 1);
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "r0", true), Settlement::Confirmed);
    EXPECT_EQ(agent.SubmittedEvaluations.Count(), 0);
    EXPECT_EQ(agent.WaitingEvaluations.Count(), 0);

    // A panel submission marks the chat only while it is the current visitor's chat.
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "r1", true), Settlement::PanelConfirmed);
    // v is not yet the current visitor, so PanelConfirmed leaves its Evaluated flag false.
    EXPECT_FALSE(v->Evaluated);
    agent.SetCurVisitor(v);
    // Once v is current, a refusal reports PanelFailed and does not touch the flag.
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "r1", false), Settlement::PanelFailed);
    EXPECT_FALSE(v->Evaluated);
    EXPECT_EQ(EvaluationRules::SettleEvaluation(agent, "r1", true), Settlement::PanelConfirmed);
    EXPECT_TRUE(v->Evaluated);
    // Panel results, confirmed or failed, never add anything to the waiting list.
    EXPECT_EQ(agent.WaitingEvaluations.Count(), 0);
}

TEST_F(EvaluationRulesTest, CaptionMarksEvaluatedAndInvalidChatsAndEscapesTheName) {
    // A card name holding markup, to check that the caption escapes it.
    Visitor* v = AddVisitor("v1", "r1", "<b>张三</b>");
    // The tail every caption shares: the escaped card name and the record ID in a centred
    // paragraph.
    const std::string name = "<P align=\"center\">访客&lt;b&gt;张三&lt;/b&gt;[记录ID:r1]</P>";
    struct Row {
        bool evaluated;
        int grade;
        std::string caption;
    };
    // Not evaluated gives no prefix, whatever the grade. Evaluated with grade 2 adds the red
    // evaluated mark. Evaluated with grade 4 also adds the invalid-chat mark inside the same red
    // font.
    for (const Row& r :
         {Row{false, 4, name}, Row{true, 2, "<FONT color=\"#FF0000\">[已评估]</FONT>" + name},
          Row{true, 4, "<FONT color=\"#FF0000\">[已评估]-[无效对话]</FONT>" + name}}) {
        v->Evaluated = r.evaluated;
        v->ChatGrade = r.grade;
        EXPECT_EQ(EvaluationRules::PanelCaption(*v), r.caption);
    }
}

TEST_F(EvaluationRulesTest, StrictEditionNeedsSubjectAndCommentAndTicksNoDefault) {
    struct Row {
        int edition;
        const char* chosen;
        const char* question;
        const char* comment;
        const char* ticked;
        bool allowed;
    };
    // Edition 1 falls back to the default subject and allows an empty comment. Edition 4 ticks
    // nothing when nothing was chosen or asked, and then refuses even with a comment. It also
    // refuses a comment of only blanks and a newline. A chosen subject wins over the question
    // text. Edition 2 ticks the question text and accepts an empty comment.
    const Row rows[] = {
        {1, "", "", "", "默认/主题", true},
        {4, "", "", "备注", "", false},
        {4, "", "问/题", " \n", "问/题", false},
        {4, "1#####售前/价格", "问/题", "备注", "1#####售前/价格", true},
        {2, "", "问/题", "", "问/题", true},
    };
    for (const Row& r : rows) {
        // The ticked text is fed on to SubmitAllowed, so each row checks the two rules together as
        // a panel would apply them.
        const std::string ticked =
            EvaluationRules::InitialSubjectText(r.chosen, r.question, r.edition, "默认/主题");
        EXPECT_EQ(ticked, r.ticked) << r.edition << " " << r.chosen;
        EXPECT_EQ(EvaluationRules::SubmitAllowed(r.edition, ticked, r.comment), r.allowed)
            << r.edition << " " << r.chosen;
    }
}

TEST_F(EvaluationRulesTest, QueueComboListsTheWaitingRecordsUnlessSwitchedOff) {
    agent.WaitingEvaluations.Add("v1", "r1", "c", "甲", "", 5, "", "", false);
    agent.WaitingEvaluations.Add("v2", "r2", "c", "", "", 5, "", "", false);
    // With prompts on, the combo is enabled. Its header counts the two waiting records, and each
    // line uses the name, or the visitor ID when the name is empty.
    const auto open = EvaluationRules::QueueComboItems(agent, false);
    EXPECT_TRUE(open.enabled);
    EXPECT_EQ(open.lines,
              (std::vector<std::string>{"等待我评估的访客(2个)", "评估与访客[甲(r1)]的对话",
                                        "评估与访客[v2(r2)]的对话"}));
    // Switched off: one notice line and a disabled combo, even though records are still waiting.
    const auto closed = EvaluationRules::QueueComboItems(agent, true);
    EXPECT_FALSE(closed.enabled);
    EXPECT_EQ(closed.lines, std::vector<std::string>{"您已经关闭了评估提示！"});
}

// The list holds the four grades; an invalid chat selects none and keeps its grade until
// one is picked, any other grade outside the list shows (and is then saved as) "待定".
TEST_F(EvaluationRulesTest, InvalidChatSelectsNoGradeAndOthersOutsideTheListShowPending) {
    EXPECT_EQ(EvaluationRules::GradeNames(),
              (std::vector<std::string>{"待定", "无价值", "有价值", "很有价值"}));
    struct Row {
        int stored, index, saved;
    };
    // Stored 0 and 3 map to their own index. Stored 4 gives -1 and is saved back as 4. Stored 5
    // and -1 show index 0 and are saved as 0.
    for (const Row& r : std::vector<Row>{{0, 0, 0}, {3, 3, 3}, {4, -1, 4}, {5, 0, 0}, {-1, 0, 0}}) {
        const int index = EvaluationRules::GradeIndex(r.stored);
        EXPECT_EQ(index, r.index) << r.stored;
        EXPECT_EQ(EvaluationRules::GradeToSave(index, r.stored), r.saved) << r.stored;
    }
    // Once a grade is picked, the pick replaces the stored invalid grade: index 1 over stored 4
    // saves 1.
    EXPECT_EQ(EvaluationRules::GradeToSave(1, 4), 1);
}

}  // namespace
}  // namespace Kestrum::Velquin
