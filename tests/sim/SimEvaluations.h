#pragma once
#include <string>
#include <vector>

namespace Kestrum::Sim {

class SimChatServer;

// The evaluation side of the simulated server, over its record commands: what the console
// submitted as evaluations (335 action 5 for web chats, 3002 for SMS conversations) and as
// subject uploads (411), how those are answered, and subject lists pushed in the message
// stream (836). The record store itself (SimRecords) keeps the evaluated chats and the
// uploaded tree, which later subject-list requests (337) return.
class SimEvaluations {
public:
    explicit SimEvaluations(SimChatServer& server) : server_(server) {}

    // One evaluation as the server received it.
    struct Evaluation {
        bool sms = false;
        std::string key;      // the chat record ID (msgid) or the SMS ID (smsId)
        std::string visitor;  // the cookie ID (cookieid) or the phone number (PhoneNumber)
        std::string subject;  // subject / topic
        std::string grade;
        std::string comment;  // comment / remark
        friend bool operator==(const Evaluation&, const Evaluation&) = default;
    };
    // Every evaluation received so far, web and SMS in the order they arrived.
    std::vector<Evaluation> Evaluations() const;
    // The item documents of every subject upload received so far (411 "msgContent").
    std::vector<std::string> SubjectUploads() const;

    // How evaluations and subject uploads are answered from now on.
    enum class Answer {
        Accept,  // "1" (the record store takes them); every reply held for a record
                 // command is dropped
        Refuse,  // "0"
        Nothing  // an empty answer
    };
    void AnswerEvaluations(Answer answer);
    void AnswerSubjectUploads(Answer answer);

    // Pushes a subject list (836) with these folders and subjects ("<dir na='..'>...").
    void PushSubjects(const std::string& items);

private:
    SimChatServer& server_;
};

}  // namespace Kestrum::Sim
