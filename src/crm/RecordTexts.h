#pragma once
#include <string>
#include <vector>

#include "crm/RecordTypes.h"

namespace Kestrum::Velquin {

// Texts the record windows show, made without a widget.

// "yyyy-mm-dd hh:mm"; empty for server time 0 (a time never set).
std::string RecordTimeText(const DateTime& time);
// The current date-time on the UTC+8 wall clock every record time is shown at.
DateTime RecordNow();
// The date-time of midnight on that day (UTC+8 wall clock).
DateTime RecordDate(int year, int month, int day);
// "第" + shown page + "/" + page count + "页": the shown page counts from 1, and is 0 when
// nothing was found.
std::string PageLabel(int total, int pageCount, int currentPage);
// A card as the card search shows it, one line per field; nothing for a card that does not
// exist (its ContactId empty or "-1").
std::vector<std::string> CardDetailLines(const ContactDetail& card);
// The region of a card: the country (left out when it is "中国"), the province and the city.
std::string CardRegion(const ContactDetail& card);

}  // namespace Kestrum::Velquin
