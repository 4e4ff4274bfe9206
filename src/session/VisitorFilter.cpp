/*
 * Decides which visitor rows the list shows, how they sort, and which navigation lists a visitor
 * belongs to. VisitorRowAccepted applies three tests in turn once any filter is active: the state
 * picture, the operator name, then the entry-time window. CompareVisitorRows picks a comparison by
 * column style. VisitorRowLess chains several sort keys, and MultiSortKeys builds them from header
 * names. ChangeNavigationMembership maps the visitor's state to one of three lists and adds it
 * there while removing it from the others.
 */
#include "session/VisitorFilter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/AsciiText.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"

namespace Kestrum::Velquin {
namespace {

// Compares bytes after ASCII lowering, and a prefix sorts first. For example, "ab" against "ABC"
// gives -1, and "Ab" against "aB" gives 0.
int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(Platform::AsciiLower(a[i]));
        const auto y = static_cast<unsigned char>(Platform::AsciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The state column's text ("idx:N", "" for none) written into `buffer`, without allocating.
std::string_view PictureText(int picture, char (&buffer)[16]) {
    if (picture < 0) return {};
    std::memcpy(buffer, "idx:", 4);
    // A non-negative int has at most 10 digits, so "idx:" plus the digits fit in 14 of the 16
    // bytes and the conversion cannot run out of room.
    auto [end, ec] = std::to_chars(buffer + 4, buffer + sizeof buffer, picture);
    (void)ec;
    return std::string_view(buffer, static_cast<size_t>(end - buffer));
}

std::optional<double> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse. "12a" and "" give none, and "08:30" stops at the colon, so times
    // fall back to text comparison.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool VisitorFilterStates::AllShown() const {
    return Surfer && InviteNotResponse && WaitFor && ChatWithMe && ChatWithOthers &&
           TransferToOthers && TransferToMe && Offline;
}

bool VisitorFilterSettings::Active() const {
    return OperatorName.has_value() || Window != VisitorTimeWindow::All || !States.AllShown();
}

// The first group of pictures is shown whatever the state checkboxes say. Any unlisted picture,
// including -1 for none, is hidden whenever a filter is active.
bool StatePictureShown(int picture, const VisitorFilterStates& states) {
    switch (picture) {
        case 17:
        case 18:
        case 19:
        case 20:
        case 15:
        case 16:
        case 11:
        case 12:
        case 13:
        case 0:
        case 6:
        case 23:
            return true;
        case 21:
            return states.Surfer;
        case 9:
            return states.InviteNotResponse;
        case 22:
            return states.WaitFor;
        case 3:
            return states.ChatWithMe;
        case 4:
        case 14:
            return states.ChatWithOthers;
        case 8:
            return states.TransferToOthers;
        case 5:
            return states.TransferToMe;
        case 7:
            return states.Offline;
        default:
            return false;
    }
}

bool VisitorRowAccepted(const VisitorRow& row, const VisitorFilterSettings& settings) {
    // With no filter active, every row passes, even one whose picture the switch below would
    // reject.
    if (!settings.Active()) return true;
    if (!StatePictureShown(row.Picture, settings.States)) return false;
    // This is a case-sensitive substring match on the operators cell, so an empty name matches
    // every row.
    if (settings.OperatorName &&
        row.Cells[VisitorCol::Operators].find(*settings.OperatorName) == std::string::npos)
        return false;
    const int64_t entered = row.EnterTimeMs;
    switch (settings.Window) {
        case VisitorTimeWindow::All:
            return true;
        case VisitorTimeWindow::Within30Minutes:
            // With NowMs at 10:00, "within" accepts only entries after 9:30, strictly. A row with
            // an unknown time (-1) is excluded from this window but included in both "over"
            // windows.
            return entered >= 0 && entered > settings.NowMs - 30 * 60 * 1000;
        case VisitorTimeWindow::Over30Minutes:
            return entered < 0 || entered < settings.NowMs - 30 * 60 * 1000;
        case VisitorTimeWindow::Over1Hour:
            return entered < 0 || entered < settings.NowMs - 60 * 60 * 1000;
    }
    // This is reached only for a Window value outside the enumerators.
    return true;
}

VisitorSortStyle VisitorColumnSortStyle(int column) {
    switch (column) {
        case VisitorCol::State:
        case VisitorCol::VisitorId:
        case VisitorCol::IP:
        case VisitorCol::Phone:
            return VisitorSortStyle::TextNoCase;
        case VisitorCol::Flag:
            return VisitorSortStyle::Flag;
        default:
            return VisitorSortStyle::Auto;
    }
}

// The state cell always stays "", so its sort text is built from the picture instead.
std::string VisitorSortText(const VisitorRow& row, int column) {
    if (column == VisitorCol::State)
        return row.Picture < 0 ? std::string() : "idx:" + std::to_string(row.Picture);
    if (column < 0 || column >= kVisitorColumnCount) return {};
    return std::string(row.Cells[column]);
}

int CompareVisitorRows(const VisitorRow& a, const VisitorRow& b, int column) {
    switch (VisitorColumnSortStyle(column)) {
        case VisitorSortStyle::Flag:
            // Flagged rows sort after unflagged ones in ascending order.
            return a.ImportantFlag == b.ImportantFlag ? 0 : a.ImportantFlag ? 1 : -1;
        case VisitorSortStyle::TextNoCase:
            if (column == VisitorCol::State) {
                char x[16], y[16];
                // Pictures compare as text, so "idx:10" sorts before "idx:9".
                return CompareNoCase(PictureText(a.Picture, x), PictureText(b.Picture, y));
            }
            return CompareNoCase(a.Cells[column], b.Cells[column]);
        case VisitorSortStyle::Auto: {
            const std::string_view x = a.Cells[column];
            const std::string_view y = b.Cells[column];
            // Numbers compare as numbers; anything else (times "hh:mm" included) as text.
            auto nx = Number(x);
            auto ny = Number(y);
            // Only when both cells are numbers: "9" against "10" gives -1, while "9" against ""
            // compares as text and puts "" first.
            if (nx && ny) return *nx == *ny ? 0 : *nx < *ny ? -1 : 1;
            // A plain byte comparison, so letter case matters here, unlike TextNoCase.
            const int c = x.compare(y);
            return c == 0 ? 0 : c < 0 ? -1 : 1;
        }
    }
    return 0;
}

bool VisitorRowLess(const VisitorRow& a, const VisitorRow& b,
                    const std::vector<VisitorSortKey>& keys) {
    for (const VisitorSortKey& key : keys) {
        const int c = CompareVisitorRows(a, b, key.Column);
        // The first key that tells the rows apart decides, and a descending key flips the result.
        // Rows equal on every key give false.
        if (c != 0) return key.Ascending ? c < 0 : c > 0;
    }
    return false;
}

std::vector<VisitorSortKey> MultiSortKeys(const std::vector<std::string>& names, bool ascending) {
    std::vector<VisitorSortKey> keys;
    for (const std::string& name : names) {
        const int column = VisitorColumnOfHeader(name);
        // Names that match no header are dropped without notice, so the result may hold fewer keys
        // than names.
        if (column >= 0) keys.push_back({column, ascending});
    }
    return keys;
}

// Returns -1 for states that belong in none of the three lists, and kKeepNavigation for states
// that leave membership as it is.
int NavigationListOfState(int state) {
    switch (state) {
        case 0:
        case 3:
        case 14:
        case 16:
        case 17:
        case 20:
            return -1;
        case 1:
            return TNavigationList::kRequesting;
        case 2:
        case 4:
        case 18:
        case 19:
            return TNavigationList::kChattingWithMe;
        case 5:
            return TNavigationList::kTransfers;
        default:
            return kKeepNavigation;
    }
}

// A request (previous state 1) that moved to state 3 or 20.
bool RequestTakenByOther(const Visitor& v) {
    return (v.GetState() == 3 || v.GetState() == 20) && v.GetPrevState() == 1;
}

bool ChangeNavigationMembership(const Visitor& v, TNavigationList& chatWithMe,
                                TNavigationList& transfers, TNavigationList& waiting) {
    const int target = NavigationListOfState(v.GetState());
    if (target == kKeepNavigation) return false;
    // Each list either takes the visitor or drops it, so the visitor ends up at most in the one
    // list whose Kind matches.
    for (TNavigationList* list : {&chatWithMe, &transfers, &waiting}) {
        if (list->Kind() == target)
            list->AddOrUpdateVisitor(&v);
        else
            list->RemoveVisitor(&v);
    }
    // This is reached only when membership was recomputed, and tells the caller whether another
    // operator took the request.
    return RequestTakenByOther(v);
}

}  // namespace Kestrum::Velquin
