/*
 * Reads the console's evaluation and subject-upload requests back out of the server's recorded
 * traffic, and sets how the record store answers them. The answer setters go through SetAnswer.
 * SetAnswer either drops every held reply or holds a zero or empty reply for one command and
 * action.
 */
#include "sim/SimEvaluations.h"

#include "sim/SimChatServer.h"
#include "sim/SimRecords.h"

namespace Kestrum::Sim {
namespace {

void SetAnswer(SimRecords& records, int cmd, int action, SimEvaluations::Answer answer) {
    switch (answer) {
        case SimEvaluations::Answer::Accept:
            // The record commands lose every reply held for them and answer normally.
            records.ClearAnswers();
            break;
        case SimEvaluations::Answer::Refuse:
            records.SetReply(cmd, action, RecordReply::Zero);
            break;
        case SimEvaluations::Answer::Nothing:
            records.SetReply(cmd, action, RecordReply::Empty);
            break;
    }
}

}  // namespace

std::vector<SimEvaluations::Evaluation> SimEvaluations::Evaluations() const {
    std::vector<Evaluation> list;
    for (const RecordedRequest& r : server_.Requests()) {
        const std::string cmd = r.Param("cmd");
        const auto value = [&r](const char* name) { return SimRecords::FormValue(r.body, name); };
        // Only action 5 of command 335 is an evaluation; other 335 actions are skipped.
        if (cmd == "335" && value("action") == "5") {
            list.push_back(Evaluation{false, value("msgid"), value("cookieid"), value("subject"),
                                      value("grade"), value("comment")});
        } else if (cmd == "3002") {
            list.push_back(Evaluation{true, value("smsId"), value("PhoneNumber"), value("topic"),
                                      value("grade"), value("remark")});
        }
    }
    return list;
}

std::vector<std::string> SimEvaluations::SubjectUploads() const {
    std::vector<std::string> uploads;
    for (const RecordedRequest& r : server_.RequestsFor(411))
        uploads.push_back(SimRecords::FormValue(r.body, "msgContent"));
    return uploads;
}

// With Accept each call clears every held reply, including one set for subject uploads (411), so
// an earlier AnswerSubjectUploads(Refuse) stops holding.
void SimEvaluations::AnswerEvaluations(Answer answer) {
    SetAnswer(server_.Records(), 335, 5, answer);
    SetAnswer(server_.Records(), 3002, -1, answer);
}

void SimEvaluations::AnswerSubjectUploads(Answer answer) {
    SetAnswer(server_.Records(), 411, -1, answer);
}

void SimEvaluations::PushSubjects(const std::string& items) {
    // The items go in unescaped, as markup, and the message carries time stamp 0.
    server_.QueueMessage("<m tp=\"836\" tm=\"0\">" + items + "</m>");
}

}  // namespace Kestrum::Sim
