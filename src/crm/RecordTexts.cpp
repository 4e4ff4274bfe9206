/*
 * Builds the record windows' texts without widgets: times as "yyyy-mm-dd hh:mm" (empty for the
 * default time), the current and a given date at UTC+8, the page label, and a card's region and
 * detail lines.
 */
#include "crm/RecordTexts.h"

#include <chrono>
#include <cstdio>

namespace Kestrum::Velquin {

std::string RecordTimeText(const DateTime& time) {
    // The whole DateTime is compared, so only a time equal to the default gives an empty text.
    if (time == kServerTimeZero) return {};
    char text[32];
    // Seconds are left out; 9:05:30 shows as "09:05".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute);
    return text;
}

DateTime RecordNow() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return UnixDateTimeHelper::MsToDateTime(ms.count());
}

DateTime RecordDate(int year, int month, int day) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    DateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    // local_days is the start of that day, so wallTime is midnight on the given date.
    t.wallTime = local_seconds{local_days{date}.time_since_epoch()};
    return t;
}

std::string PageLabel(int total, int pageCount, int currentPage) {
    // For example, total 0 gives "第0/0页", and total 25 with 3 pages and currentPage 0 gives
    // "第1/3页".
    const int shown = total != 0 ? currentPage + 1 : 0;
    return "第" + std::to_string(shown) + "/" + std::to_string(pageCount) + "页";
}

std::string CardRegion(const ContactDetail& card) {
    // Same rule as MakeArea: only the exact text "中国" is dropped.
    return (card.Country == "中国" ? std::string() : card.Country) + card.Province + card.City;
}

std::vector<std::string> CardDetailLines(const ContactDetail& card) {
    // Only an empty ID or "-1" gives no lines; other IDs are shown without further checks.
    if (card.ContactId.empty() || card.ContactId == "-1") return {};
    return {
        "姓名:" + card.Name,
        "昵称:" + card.Nickname,
        "分类:" + card.Category,
        "性别:" + card.Sex,
        "地区:" + CardRegion(card),
        "固定电话:" + card.Phone1,
        "移动电话:" + card.Phone2,
        "地址1:" + card.Address1,
        "地址2:" + card.Address2,
        "QQ:" + card.QQ,
        "MSN:" + card.MSN,
        "Email:" + card.Email,
        "网站URL:" + card.HomePage,
        "备注:" + card.Memo,
        "创建者:" + card.Creator,
        "创建时间:" + RecordTimeText(card.CreateTime),
        "最后修改者:" + card.Updator,
        "最后修改时间:" + RecordTimeText(card.UpdateTime),
    };
}

}  // namespace Kestrum::Velquin
