#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/VisitorCells.h"

namespace Kestrum::Velquin {

class TNavigationList;

// The visitor states the operator chose to see ([Filter] keys, all shown by default).
struct VisitorFilterStates {
    bool Surfer = true;             // 0
    bool InviteNotResponse = true;  // 17
    bool WaitFor = true;            // 1
    bool ChatWithMe = true;         // 2 while its plain picture shows
    bool ChatWithOthers = true;     // 3, 20
    bool TransferToOthers = true;   // 4
    bool TransferToMe = true;       // 5
    bool Offline = true;            // 16
    bool AllShown() const;
    friend bool operator==(const VisitorFilterStates&, const VisitorFilterStates&) = default;
};

// The time choice of the filter panel.
enum class VisitorTimeWindow { All, Within30Minutes, Over30Minutes, Over1Hour };

struct VisitorFilterSettings {
    VisitorFilterStates States;
    // The text a row's "客服" cell must contain; none while "所有人" is chosen.
    std::optional<std::string> OperatorName;
    VisitorTimeWindow Window = VisitorTimeWindow::All;
    int64_t NowMs = 0;  // the moment the time window is measured from
    // The filter applies when an operator or a time window is chosen, or when any state is
    // switched off; otherwise every row shows.
    bool Active() const;
};

// Whether rows with this state picture show under the chosen states. The blink pictures,
// the multi-party pictures, the in-progress and the monitored picture always show.
bool StatePictureShown(int picture, const VisitorFilterStates& states);
// Whether the row shows while the filter is active. The time window compares the entry
// time itself with now minus 30 or 60 minutes; an unknown entry time is never "within"
// and always "over".
bool VisitorRowAccepted(const VisitorRow& row, const VisitorFilterSettings& settings);

// How a column compares when sorted.
enum class VisitorSortStyle { TextNoCase, Flag, Auto };
VisitorSortStyle VisitorColumnSortStyle(int column);

struct VisitorSortKey {
    int Column = 0;
    bool Ascending = true;
    friend bool operator==(const VisitorSortKey&, const VisitorSortKey&) = default;
};
// The text a row sorts by in a column (the state column by its picture, "idx:N").
std::string VisitorSortText(const VisitorRow& row, int column);
// <0, 0, >0 as row a sorts before, with or after row b in the column (ascending).
int CompareVisitorRows(const VisitorRow& a, const VisitorRow& b, int column);
// Whether a sorts before b under the keys, first key first; false for ties.
bool VisitorRowLess(const VisitorRow& a, const VisitorRow& b,
                    const std::vector<VisitorSortKey>& keys);
// The keys of a multi-key sort list: each name that a column carries, in order, with the
// one direction; names that no column carries are skipped.
std::vector<VisitorSortKey> MultiSortKeys(const std::vector<std::string>& names, bool ascending);

// The navigation list a visitor in `state` belongs to: TNavigationList::kRequesting,
// kTransfers or kChattingWithMe; -1 none; kKeepNavigation for a state that changes nothing.
inline constexpr int kKeepNavigation = -2;
int NavigationListOfState(int state);
// Whether the state change closes the visitor's pending chat request balloon (taken by
// another operator).
bool RequestTakenByOther(const Visitor& visitor);
// Membership of the three navigation lists by the visitor's state. True when the visitor's
// pending chat request was taken by another operator (its request balloon is to close).
bool ChangeNavigationMembership(const Visitor& visitor, TNavigationList& chatWithMe,
                                TNavigationList& transfers, TNavigationList& waiting);

}  // namespace Kestrum::Velquin
