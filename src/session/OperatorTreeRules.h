#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

class Operator;

// The group of operators whose skill text names no group the console knows.
inline constexpr char kUngroupedSkillId[] = "未分组";
// What the operator search box shows while nothing is sought.
inline constexpr char kOperatorSearchPlaceholder[] = "搜索..";

// The pictures of the operator tree (indexes into the tray icon's image list): operator
// entries take their status picture 0-4.
inline constexpr int kPictureOffline = 0;
inline constexpr int kPictureHidden = 4;
inline constexpr int kPictureDepartment = 6;
inline constexpr int kPictureDepartmentCollapsed = 7;
inline constexpr int kPictureSkillGroup = 11;

// Who looks at the tree: the logged-in operator.
struct OperatorViewer {
    std::string Id;
    bool Admin = false;
};
OperatorViewer ViewerOf(const Operator& own);

// An operator entry's caption and picture for that viewer. For a status the console does
// not know the caption has no name part and `Picture` is -1 (the entry keeps its picture);
// the marks in front and the chat count are added all the same. `CountShown` says whether the
// chat count may be shown at all (a hidden operator seen by a non-administrator shows none).
struct OperatorCaption {
    std::string Text;
    int Picture = -1;
    bool CountShown = false;
    friend bool operator==(const OperatorCaption&, const OperatorCaption&) = default;
};
void PrintTo(const OperatorCaption& caption, std::ostream* os);
OperatorCaption MakeOperatorCaption(const Operator& op, const OperatorViewer& viewer);

// The status choices of the tree's settings menu, in menu order.
enum class OperatorStatusFilter { All, NotOffline, Online, Busy, Away, Hidden };
// The two sort rules of the settings menu.
enum class OperatorSortRule { ByState, ByChatCount };

// The search text as the filter uses it: the box text trimmed, "" for the placeholder.
std::string NormalizeOperatorSearch(std::string_view boxText);
// Whether the operator is listed: a search text (normalized) decides alone, by the
// operator's name containing it (ASCII letter case ignored); without one the status filter
// decides.
bool OperatorPasses(const Operator& op, std::string_view search, OperatorStatusFilter filter,
                    bool viewerAdmin);

// The group IDs of a skill text ("|" between them); an empty text is the one group
// "未分组". Empty IDs (as in "a||b") stay: they name no known group.
std::vector<std::string> OperatorSkillIds(std::string_view skills);

// What the tree compares of an entry, made once whenever the caption or picture changes.
struct OperatorSortKey {
    int Rank = 0;             // the picture, 0 counted as 5
    bool IsOperator = false;  // an operator entry whose operator is known
    int32_t ChatCount = 0;    // that operator's chat count
    std::string Bytes;        // the caption as GBK bytes
    friend bool operator==(const OperatorSortKey&, const OperatorSortKey&) = default;
};
int RankOfPicture(int picture);
// <0 when `a` goes first, >0 when `b` does, 0 when the rule sees them equal.
int CompareOperatorEntries(const OperatorSortKey& a, const OperatorSortKey& b,
                           OperatorSortRule rule);

// The operator combos' answer to a status change of an operator other than the viewer.
enum class OperatorComboChange { None, Append, Remove };
OperatorComboChange OperatorComboUpkeep(int32_t status, bool listed, bool viewerAdmin,
                                        bool operatorAdmin);

}  // namespace Kestrum::Velquin
