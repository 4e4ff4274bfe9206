/*
 * Widget-free rules for evaluating a chat: grades move between stored values and grade-list
 * indices, the first subject text is picked, submission is gated, and the panel caption and
 * queue-combo lines are built. The remaining functions keep a record's life cycle on the
 * BusinessAgent. MarkSubmitted moves a record from WaitingEvaluations to SubmittedEvaluations when
 * it is sent, and SettleEvaluation later takes it out again when the answer arrives. Any key that
 * is not in the submitted list at settlement is treated as a submission from the panel.
 */
#include "session/EvaluationRules.h"

#include "crm/SubjectCheckTree.h"
#include "platform/AsciiText.h"
#include "session/BusinessAgent.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin::EvaluationRules {
namespace {

// The grades of a grade list, 0 to 3.
constexpr int kGradeCount = 4;

bool Blank(std::string_view text) {
    return Platform::TrimControls(text).empty();
}

}  // namespace

const std::vector<std::string>& GradeNames() {
    static const std::vector<std::string> names{"待定", "无价值", "有价值", "很有价值"};
    return names;
}

int GradeIndex(int grade) {
    // Checked before the range test so that grade 4 yields -1 and selects nothing. For example, 2
    // gives 2, 4 gives -1, and the record default 5 falls to 0.
    if (grade == kInvalidGrade) return -1;
    return grade >= 0 && grade < kGradeCount ? grade : 0;
}

int GradeToSave(int shownIndex, int heldGrade) {
    // Any index outside 0 to 3, including the -1 that GradeIndex gives for grade 4, keeps the held
    // grade, so GradeToSave(GradeIndex(4), 4) is 4.
    return shownIndex >= 0 && shownIndex < kGradeCount ? shownIndex : heldGrade;
}

std::string InitialSubjectText(std::string_view chosen, std::string_view questionType, int edition,
                               std::string_view defaultTopic) {
    if (!chosen.empty()) return std::string(chosen);
    if (!questionType.empty()) return std::string(questionType);
    // In the strict edition nothing is ticked by default, so SubmitAllowed refuses until the
    // operator ticks a subject.
    if (edition == kStrictEdition) return {};
    return std::string(defaultTopic);
}

bool SubmitAllowed(int edition, std::string_view subjectText, std::string_view comment) {
    if (edition != kStrictEdition) return true;
    // Both must survive Platform::TrimControls with something left; one blank field is enough to
    // refuse.
    return !Blank(subjectText) && !Blank(comment);
}

std::string PanelCaption(const Visitor& visitor) {
    const std::string name =
        "<P align=\"center\">访客" + LineNameHtml(visitor.GetDisplayName()) +
        "[记录ID:" + HtmlEscape(WithoutDirectionControls(visitor.GetRecordID())) + "]</P>";
    // A chat that is not yet evaluated gets only the centred name line, with no red mark.
    if (!visitor.Evaluated) return name;
    std::string mark = "[已评估]";
    if (visitor.ChatGrade == kInvalidGrade) mark += "-[无效对话]";
    return "<FONT color=\"#FF0000\">" + mark + "</FONT>" + name;
}

std::string PanelUnavailableCaption() {
    return "<FONT color=\"#FF0000\"><P align=\"center\">不能进行对话评估</P></FONT>";
}

QueueItems QueueComboItems(const BusinessAgent& agent, bool queueClosed) {
    QueueItems items;
    // A closed queue shows one disabled line, and the waiting list is not read at all.
    if (queueClosed) {
        items.lines = {"您已经关闭了评估提示！"};
        items.enabled = false;
        return items;
    }
    const TWaitForEvalueList& waiting = agent.WaitingEvaluations;
    items.lines.push_back("等待我评估的访客(" + std::to_string(waiting.Count()) + "个)");
    // The count line comes first, so the combo holds Count() + 1 lines and waiting record i sits
    // at line i + 1.
    for (int i = 0; i < waiting.Count(); ++i) items.lines.push_back(waiting.GetCaption(i));
    return items;
}

ChatDetail EvaluationRecord(const std::string& chatId, const std::string& visitorId,
                            const std::string& subjects, const std::string& comment, int grade) {
    ChatDetail chat;
    chat.ChatId = chatId;
    chat.VisitorId = visitorId;
    chat.Subject = subjects;
    chat.Comment = comment;
    chat.Grade = grade;
    return chat;
}

bool IsCurrentChat(const BusinessAgent& agent, const std::string& recordId) {
    const Visitor* cur = agent.GetCurVisitor();
    return cur && !recordId.empty() && cur->GetRecordID() == recordId;
}

bool MarkSubmitted(BusinessAgent& agent, const std::string& key) {
    // Extract takes the record out of the waiting list. Add receives only its values, so the
    // failure count is copied onto the new entry afterwards.
    std::unique_ptr<TWaitForEvalue> taken = agent.WaitingEvaluations.Extract(key);
    if (!taken) return false;
    if (TWaitForEvalue* sent = agent.SubmittedEvaluations.Add(
            taken->VisitorID, taken->RecordID, taken->Ckid, taken->VisitorName, taken->QuestionType,
            taken->Grade, taken->ChatSubject, taken->ChatMemo, taken->IsSms))
        sent->Submitted = taken->Submitted;
    return true;
}

Settlement SettleEvaluation(BusinessAgent& agent, const std::string& key, bool ok) {
    // Membership in the submitted list is what separates a list submission from a panel
    // submission.
    if (agent.SubmittedEvaluations.IndexOf(key) >= 0) {
        std::unique_ptr<TWaitForEvalue> record = agent.SubmittedEvaluations.Extract(key);
        // On success the extracted record is destroyed when the function returns.
        if (ok) return Settlement::Confirmed;
        // Back at the end of the waiting list under its usual caption, with its values.
        if (TWaitForEvalue* back = agent.WaitingEvaluations.Add(
                record->VisitorID, record->RecordID, record->Ckid, record->VisitorName,
                record->QuestionType, record->Grade, record->ChatSubject, record->ChatMemo,
                record->IsSms))
            back->Submitted = record->Submitted + 1;
        return Settlement::Returned;
    }
    if (!ok) return Settlement::PanelFailed;
    // Only the current visitor is marked, and only when its record ID equals the key. Otherwise
    // success changes nothing beyond the returned value.
    if (IsCurrentChat(agent, key)) agent.GetCurVisitor()->Evaluated = true;
    return Settlement::PanelConfirmed;
}

}  // namespace Kestrum::Velquin::EvaluationRules
