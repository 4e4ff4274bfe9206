#pragma once
#include <cstdint>
#include <string>

#include "util/UnixDateTimeHelper.h"

namespace Kestrum::Velquin {

// The customer-record values passed between server replies, record commands, the
// session's visitors and the windows. Plain values, copied whole wherever they go.
// Date-times are UTC+8 wall-clock times; every one defaults to server time 0, which
// shows as 1970-01-01 08:00:00.

// Server time 0 at UTC+8: the default of every record date-time.
inline constexpr DateTime kServerTimeZero{1970, 1, 1, 8, 0, 0,
                                          std::chrono::local_seconds{std::chrono::seconds{28800}}};

// One entry of a card list (attributes cid, na).
struct ContactDesc {
    std::string ContactId;
    std::string Name;

    friend bool operator==(const ContactDesc&, const ContactDesc&) = default;
};

// A contact card. It exists when ContactId passes VelquinHelper::IsValidContactID.
struct ContactDetail {
    std::string VisitorId = "-1";
    std::string ContactId = "-1";
    std::string Name;
    std::string Nickname;
    std::string Sex;
    std::string Country;
    std::string Province;
    std::string City;
    std::string Phone1;
    std::string Phone2;
    std::string Email;
    std::string QQ;
    std::string Address1;
    std::string Address2;
    std::string HomePage;
    std::string MSN;
    std::string Category;
    std::string Creator;
    DateTime CreateTime = kServerTimeZero;
    std::string Updator;
    DateTime UpdateTime = kServerTimeZero;
    std::string Memo;
    std::string Flag;

    friend bool operator==(const ContactDetail&, const ContactDetail&) = default;
};

// One entry of a chat list.
struct ChatDesc {
    std::string ChatId = "-1";
    std::string ContactId;
    std::string Name;
    DateTime CreateTime = kServerTimeZero;
    std::string IP;
    std::string Area;

    friend bool operator==(const ChatDesc&, const ChatDesc&) = default;
};

// One chat record with its evaluation. WaitForTime, PickTime and EndTime are the moments
// the chat was requested, accepted and ended; VisitorId is set only by the windows that
// build a record, and chooses the server a save goes to.
struct ChatDetail {
    std::string ChatId = "-1";
    std::string ContactId;
    std::string Subject;
    int32_t Grade = 5;
    std::string ChaterEmail;
    std::string Comment;
    DateTime WaitForTime = kServerTimeZero;
    DateTime PickTime = kServerTimeZero;
    DateTime EndTime = kServerTimeZero;
    std::string IP;
    std::string Area;
    std::string Referrer;
    std::string Keyword;
    std::string Content;
    std::string Flag;
    std::string VisitorId;

    friend bool operator==(const ChatDetail&, const ChatDetail&) = default;
};

// Country, province and city joined without separator; the country is left out when it
// is exactly "中国".
std::string MakeArea(const std::string& country, const std::string& province,
                     const std::string& city);

}  // namespace Kestrum::Velquin
