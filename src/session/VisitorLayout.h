#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "session/VisitorCells.h"

namespace Kestrum::Velquin {

// One entry of a column layout: a header name and a width in pixels.
struct ColumnLayoutEntry {
    std::string Name;
    int Width = 0;
    friend bool operator==(const ColumnLayoutEntry&, const ColumnLayoutEntry&) = default;
};
using ColumnLayout = std::vector<ColumnLayoutEntry>;
void PrintTo(const ColumnLayoutEntry& entry, std::ostream* os);

// The layout of a stored comma text "name=width,...". An item without "=" is dropped; a
// width that is no whole number of 0 or more becomes 60.
ColumnLayout ParseColumnLayout(std::string_view text);
std::string FormatColumnLayout(const ColumnLayout& layout);

// The columns of the grid as shown: the design column at each position and each design
// column's width (0 hidden).
struct GridColumns {
    std::array<int, kVisitorColumnCount> Order{};   // position -> design column
    std::array<int, kVisitorColumnCount> Widths{};  // design column -> width
    int StretchColumn = -1;                         // design column that takes the rest, -1 none
    static GridColumns Design();
    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};

// Applies a layout: each entry's column moves to position (entry index + 2) while that is
// inside the grid; then every column from position 2 on takes the width of the first entry
// naming it, or 0. The state and flag columns are never moved or sized by a layout. The
// last column given a width stretches when it stands after position 2.
GridColumns ApplyColumnLayout(const ColumnLayout& layout, const GridColumns& present);
// The shown columns from position 2 on, in order, with their widths.
ColumnLayout ReadColumnLayout(const GridColumns& columns);

// The width the invitation switch gives "最近访问页面" when it adds the column.
inline constexpr int kRecentPageSwitchWidth = 35;
// Whether a layout's width for a column is the console's own choice rather than the
// operator's: the edition's width for it (`edition` is the edition's full layout), or the
// width the invitation switch gives "最近访问页面". The grid shows such a column as wide as
// its content needs and stores the preset width back, so the stored layout stays as it was.
bool IsPresetColumnWidth(std::string_view name, int width, const ColumnLayout& edition);
// A text as wide as the usual content of a design column ("00:00:00" for the times, an IP
// address ...), which the grid measures for a preset width; empty: the header alone counts.
std::string_view ColumnSampleText(int column);

// One line of the column dialog.
struct ColumnChoice {
    std::string Name;
    bool Shown = false;
    std::string Width;  // as typed
    friend bool operator==(const ColumnChoice&, const ColumnChoice&) = default;
};
void PrintTo(const ColumnChoice& choice, std::ostream* os);
// The dialog's lines: the edition's columns, the present ones first in their present order
// with their present widths, then the others in the edition's order.
std::vector<ColumnChoice> LoadColumnChoices(const ColumnLayout& present,
                                            const ColumnLayout& edition);
// The layout the dialog confirms: the shown lines from the top; a width below 10, above
// 200 or no number becomes 60.
ColumnLayout ConfirmColumnChoices(const std::vector<ColumnChoice>& choices);
int ColumnDialogWidth(std::string_view text);

// The multi-key sort dialog's list operations.
// The names offered: "状态", "重要客户" while the flag column shows, then the layout's.
std::vector<std::string> SortDialogNames(const ColumnLayout& present, bool flagShown);
// Appends each chosen name the list does not hold yet (ASCII case ignored).
void AddSortNames(std::vector<std::string>& list, const std::vector<std::string>& chosen);
// Deletes the entry; answers the entry to select then (-1 when the list is empty).
int RemoveSortName(std::vector<std::string>& list, int index);
// Swaps the entry with its neighbour above (-1) or below (+1) when both exist; answers the
// selection afterwards.
int MoveSortName(std::vector<std::string>& list, int index, int step);
std::vector<std::string> DefaultSortList();

}  // namespace Kestrum::Velquin
