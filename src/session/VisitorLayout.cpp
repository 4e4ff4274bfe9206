/*
 * Converts the visitor grid's column layouts between three forms: the stored comma text
 * "name=width,...", the grid's position-to-column order with its per-column widths, and the lines
 * of the column dialog. ApplyColumnLayout and ReadColumnLayout map between a layout and
 * GridColumns. Positions 0 and 1 stay fixed in every step, so a layout only describes position 2
 * onward. The sort helpers edit the multi-key sort dialog's name list in place and answer the
 * index to select next.
 */
#include "session/VisitorLayout.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "config/TextList.h"
#include "platform/AsciiText.h"

namespace Kestrum::Velquin {
namespace {

// Strips every byte at or below space, so tabs and line breaks go too; bytes of multibyte UTF-8
// text are above 0x7F and stay.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// Accepts only an optional minus sign and digits after trimming: " 12 " gives 12, while "12px",
// "+5", "" and a value beyond int (from_chars reports out of range) give nullopt.
std::optional<int> WholeNumber(std::string_view text) {
    text = Trim(text);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void PrintTo(const ColumnLayoutEntry& entry, std::ostream* os) {
    *os << entry.Name << "=" << entry.Width;
}

void PrintTo(const ColumnChoice& choice, std::ostream* os) {
    *os << choice.Name << (choice.Shown ? " Y " : " N ") << choice.Width;
}

ColumnLayout ParseColumnLayout(std::string_view text) {
    ColumnLayout layout;
    for (const std::string& item : AppConfig::SplitCommaText(text)) {
        const size_t eq = item.find('=');
        // An item with no "=" or an empty name is skipped; "Name=" and "Name=-5" keep the name
        // with width 60.
        if (eq == std::string::npos || eq == 0) continue;
        auto width = WholeNumber(std::string_view(item).substr(eq + 1));
        layout.push_back({item.substr(0, eq), width && *width >= 0 ? *width : 60});
    }
    return layout;
}

std::string FormatColumnLayout(const ColumnLayout& layout) {
    std::vector<std::string> items;
    items.reserve(layout.size());
    for (const ColumnLayoutEntry& entry : layout)
        items.push_back(entry.Name + "=" + std::to_string(entry.Width));
    return AppConfig::JoinCommaText(items);
}

GridColumns GridColumns::Design() {
    GridColumns columns;
    for (int i = 0; i < kVisitorColumnCount; ++i) {
        columns.Order[i] = i;
        columns.Widths[i] = VisitorColumnDesignWidth(i);
    }
    return columns;
}

GridColumns ApplyColumnLayout(const ColumnLayout& layout, const GridColumns& present) {
    GridColumns result = present;
    // Reordered as a vector so erase and insert can shift positions, then copied back into the
    // fixed array.
    std::vector<int> order(present.Order.begin(), present.Order.end());
    // With distinct names each moved column sits at or after i+2 before the move, so entries
    // placed earlier keep positions 2..i+1: layout [IP, Name] puts IP at 2 and Name at 3.
    for (size_t i = 0; i < layout.size(); ++i) {
        const int column = VisitorColumnOfHeader(layout[i].Name);
        if (column <= VisitorCol::Flag) continue;  // unknown, or the two fixed columns
        const size_t target = i + 2;
        // An entry past the grid's last position is not moved but can still give its column a
        // width below.
        if (target >= order.size()) continue;
        auto at = std::find(order.begin(), order.end(), column);
        order.erase(at);
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(target), column);
    }
    std::copy(order.begin(), order.end(), result.Order.begin());
    int lastShown = -1;
    // Every column from position 2 is resized, so a column the layout leaves out gets width 0 and
    // hides even if present showed it.
    for (int position = 2; position < kVisitorColumnCount; ++position) {
        const int column = result.Order[position];
        auto entry = std::find_if(layout.begin(), layout.end(), [&](const ColumnLayoutEntry& e) {
            return Platform::EqualsNoCase(e.Name, VisitorColumnHeader(column));
        });
        if (entry != layout.end()) {
            result.Widths[column] = entry->Width;
            lastShown = position;
        } else {
            result.Widths[column] = 0;
        }
    }
    // Any matched entry counts, width 0 included. One entry leaves lastShown at 2 and nothing
    // stretches; entries at positions 2 and 3 make the column at 3 stretch.
    result.StretchColumn = lastShown > 2 ? result.Order[lastShown] : -1;
    return result;
}

ColumnLayout ReadColumnLayout(const GridColumns& columns) {
    ColumnLayout layout;
    for (int position = 2; position < kVisitorColumnCount; ++position) {
        const int column = columns.Order[position];
        // Width 0 means hidden, so applying a layout and reading it back gives its known columns
        // in grid order, minus those of width 0.
        if (columns.Widths[column] > 0)
            layout.push_back({VisitorColumnHeader(column), columns.Widths[column]});
    }
    return layout;
}

std::vector<ColumnChoice> LoadColumnChoices(const ColumnLayout& present,
                                            const ColumnLayout& edition) {
    ColumnLayout all = edition;
    size_t placed = 0;
    for (const ColumnLayoutEntry& entry : present) {
        // The search starts after the entries already placed, so a name repeated in present is
        // found once and its later repeats are dropped.
        auto it = std::find_if(all.begin() + static_cast<std::ptrdiff_t>(placed), all.end(),
                               [&](const ColumnLayoutEntry& e) { return e.Name == entry.Name; });
        if (it == all.end()) continue;  // a name the edition does not have is dropped
        // Keeps the edition's name with the present width.
        ColumnLayoutEntry moved{it->Name, entry.Width};
        all.erase(it);
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(placed), moved);
        ++placed;
    }
    std::vector<ColumnChoice> choices;
    for (size_t i = 0; i < all.size(); ++i)
        choices.push_back({all[i].Name, i < placed, std::to_string(all[i].Width)});
    return choices;
}

int ColumnDialogWidth(std::string_view text) {
    auto width = WholeNumber(text);
    // "5" and "abc" give 60, "10" and "200" stand as typed.
    return width && *width >= 10 && *width <= 200 ? *width : 60;
}

ColumnLayout ConfirmColumnChoices(const std::vector<ColumnChoice>& choices) {
    ColumnLayout layout;
    for (const ColumnChoice& choice : choices)
        if (choice.Shown) layout.push_back({choice.Name, ColumnDialogWidth(choice.Width)});
    return layout;
}

std::vector<std::string> SortDialogNames(const ColumnLayout& present, bool flagShown) {
    std::vector<std::string> names{VisitorColumnHeader(VisitorCol::State)};
    if (flagShown) names.push_back(VisitorColumnHeader(VisitorCol::Flag));
    for (const ColumnLayoutEntry& entry : present) names.push_back(entry.Name);
    return names;
}

void AddSortNames(std::vector<std::string>& list, const std::vector<std::string>& chosen) {
    for (const std::string& name : chosen) {
        // Names compare ignoring ASCII case, and each appended name is checked for the next one,
        // so duplicates within chosen collapse too.
        const bool held = std::any_of(list.begin(), list.end(), [&](const std::string& n) {
            return Platform::EqualsNoCase(n, name);
        });
        if (!held) list.push_back(name);
    }
}

int RemoveSortName(std::vector<std::string>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size()))
        return list.empty() ? -1 : std::min(index, static_cast<int>(list.size()) - 1);
    list.erase(list.begin() + index);
    if (list.empty()) return -1;
    // Removing index 2 of 3 selects the new last entry, 1; removing index 0 keeps the selection at
    // 0.
    return std::min(index, static_cast<int>(list.size()) - 1);
}

int MoveSortName(std::vector<std::string>& list, int index, int step) {
    const int other = index + step;
    // Index 0 with step -1, or the last index with step +1, leaves the list alone and answers the
    // same index.
    if (index < 0 || index >= static_cast<int>(list.size()) || other < 0 ||
        other >= static_cast<int>(list.size()))
        return index;
    std::swap(list[index], list[other]);
    return other;
}

bool IsPresetColumnWidth(std::string_view name, int width, const ColumnLayout& edition) {
    // This name compares byte for byte, while edition names compare ignoring ASCII case.
    if (width == kRecentPageSwitchWidth && name == "最近访问页面") return true;
    return std::any_of(edition.begin(), edition.end(), [&](const ColumnLayoutEntry& entry) {
        return entry.Width == width && Platform::EqualsNoCase(entry.Name, name);
    });
}

std::string_view ColumnSampleText(int column) {
    switch (column) {
        case VisitorCol::RecordId:
        case VisitorCol::VisitorId:
            return "ck-00000000";
        case VisitorCol::Name:
        case VisitorCol::Operators:
            return "访客名字名字";
        case VisitorCol::IP:
            return "255.255.255.255";
        case VisitorCol::Location:
            return "中国 广东 深圳";
        case VisitorCol::EnterTime:
        case VisitorCol::WaitTime:
        case VisitorCol::LastMsg:
        case VisitorCol::LeaveTime:
        case VisitorCol::ChatDuration:
            return "00:00:00";
        case VisitorCol::CurrentPage:
        case VisitorCol::EntryPage:
            return "首页 - 示例网店的页面标题";
        case VisitorCol::Referrer:
        case VisitorCol::Keyword:
            return "www.example.com";
        case VisitorCol::Phone:
            return "13800000000";
        default:
            return {};
    }
}

// Names are column headers in key order, so the state column sorts first.
std::vector<std::string> DefaultSortList() {
    return {"状态", "访客ID"};
}

}  // namespace Kestrum::Velquin
