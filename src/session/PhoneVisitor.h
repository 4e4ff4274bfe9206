#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/Activity.h"

namespace Kestrum::Velquin {

// An SMS contact: a phone user who writes to the company by SMS. Keyed by phone number in
// the session object's PhoneVisitors map; holds its open conversation and the earlier ones.
class PhoneVisitor {
public:
    PhoneVisitor();
    PhoneVisitor(const PhoneVisitor&) = delete;
    PhoneVisitor& operator=(const PhoneVisitor&) = delete;

    // The page of the one conversation whose RecordID equals `recordId` exactly (History
    // first, in order, then CurActivity), with the record-ID header when `withHeader`;
    // "" when none matches. Names and IDs are escaped; item texts are stored safe.
    std::string ActivityToHtml(const std::string& recordId, bool withHeader) const;
    // The page of every conversation, History first, then CurActivity, concatenated.
    std::string ToHtml(bool withHeader) const;

    // Shown in the SMS tree: set and cleared by the SMS pane. While it is clear, the next
    // SMS opens a new conversation.
    bool TreeNode = false;
    int32_t SmsCount = 0;
    std::string PhoneNumber;
    std::string SmsRecordID;
    // What the SMS input held when this phone visitor was current.
    std::string UnsentText;
    std::vector<std::unique_ptr<PhoneVisitorActivity>> History;  // oldest first
    // The open conversation; null after a conversation was closed until the next opens.
    std::unique_ptr<PhoneVisitorActivity> CurActivity;

private:
    std::string Render(const PhoneVisitorActivity& activity, bool withHeader) const;
};

}  // namespace Kestrum::Velquin
