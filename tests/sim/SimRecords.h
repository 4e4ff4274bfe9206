#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Kestrum::Sim {

struct RecordedRequest;

// The customer-record commands of the simulated server: 333 to 338 and 3002 on
// "/OperatorServer", 411 and 412 on "/OperatorManagerServer". Each is answered from a
// table keyed by command and action (the form field "action"), which a test sets, or
// else from a small data set: one card, a visitor's chats on two pages (3 chats, 2 a
// page), one chat record, a subject tree and two card categories; updates answer "1". A
// request with the wrong method (337 and 338 are GETs, the others form posts) is answered
// "0".
class SimRecords {
public:
    // Whether `path` (below the root path) and `cmd` name a record command.
    static bool Handles(const std::string& path, int cmd);

    // The answer to a record command.
    std::string Answer(const RecordedRequest& request) const;

    // The body of `cmd` for `action` (-1: every action without an entry of its own).
    void SetAnswer(int cmd, int action, std::string body);
    void ClearAnswers();

    // The value of a field of a form body, percent-decoded; "" when missing.
    static std::string FormValue(const std::string& body, const std::string& name);

private:
    std::string DefaultAnswer(int cmd, int action, const std::string& body) const;

    mutable std::mutex mutex_;
    std::map<std::pair<int, int>, std::string> answers_;
};

}  // namespace Kestrum::Sim
