#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class Visitor;
struct TWaitForEvalue;

// The rules of a chat's evaluation without a widget: what the subject panel and the
// evaluation window tick at first, when their submit buttons are enabled, the panel's
// caption, the lines of the queue combo, what a submission sends, and how the record
// manager's answer to a submission settles the waiting and submitted lists.
namespace EvaluationRules {

// The edition in which an evaluation needs a subject and a comment, no default subject is
// ticked and the subject manager only shows the tree.
constexpr int kStrictEdition = 4;
// The grade of a chat marked invalid.
constexpr int kInvalidGrade = 4;

// The grades a grade list offers: "待定", "无价值", "有价值", "很有价值". Only the chat
// pane's "无效" marks a chat invalid.
const std::vector<std::string>& GradeNames();
// The grade list's index for a stored grade: 0 to 3 as they are; an invalid chat (4)
// selects nothing; anything else (the record default 5) shows "待定".
int GradeIndex(int grade);
// The grade a record keeps from the list's selection: the grade picked, or the record's
// own grade while nothing is selected, so an invalid chat stays invalid until the
// operator picks one of the four.
int GradeToSave(int shownIndex, int heldGrade);

// The text the subjects are ticked from at first: the chat's chosen subjects, else the
// visitor's question type, else (outside the strict edition) the default subject.
std::string InitialSubjectText(std::string_view chosen, std::string_view questionType, int edition,
                               std::string_view defaultTopic);

// Whether an evaluation may be submitted: always outside the strict edition; in it only
// with a ticked subject and a comment that is not blank.
bool SubmitAllowed(int edition, std::string_view subjectText, std::string_view comment);

// The subject panel's caption for a visitor (HTML; the name and record ID escaped):
// "[已评估]" (and "-[无效对话]" for grade 4) in red before the centred
// "访客<name>[记录ID:<id>]" once the chat was evaluated.
std::string PanelCaption(const Visitor& visitor);
// The caption while the panel cannot evaluate the current visitor.
std::string PanelUnavailableCaption();

// The items of the queue combo: "您已经关闭了评估提示！" alone when the operator switched
// the queue off; otherwise the count line and one caption per waiting record.
struct QueueItems {
    std::vector<std::string> lines;
    bool enabled = true;
};
QueueItems QueueComboItems(const BusinessAgent& agent, bool queueClosed);

// The chat record a web evaluation sends (335 action 5): the record key, the subjects,
// the comment, the grade and the visitor; every other field at its default.
ChatDetail EvaluationRecord(const std::string& chatId, const std::string& visitorId,
                            const std::string& subjects, const std::string& comment, int grade);

// A waiting record was sent: it leaves the waiting list for the end of the submitted list
// (its values and failure count kept), where the record manager's answer settles it.
// False when no record waits under `key`.
bool MarkSubmitted(BusinessAgent& agent, const std::string& key);

// What the record manager's answer to a submission changed.
enum class Settlement {
    Confirmed,       // a submitted record was taken by the server and forgotten
    PanelConfirmed,  // a panel submission was taken (not from the submitted list)
    Returned,        // a submitted record went back to the waiting list, its count raised
    PanelFailed,     // a panel submission was refused
};
// Settles the answer for `key`: a submitted record is forgotten on success or returned to
// the end of the waiting list with its failure count raised on failure, whether or not
// its visitor is still known (the record holds what the evaluation needs). Otherwise it
// was a panel submission: on success the current visitor's chat with that record ID is
// marked evaluated.
Settlement SettleEvaluation(BusinessAgent& agent, const std::string& key, bool ok);

// The current visitor's current chat has that record ID.
bool IsCurrentChat(const BusinessAgent& agent, const std::string& recordId);

}  // namespace EvaluationRules
}  // namespace Kestrum::Velquin
