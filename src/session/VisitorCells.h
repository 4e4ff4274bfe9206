#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "util/SharedText.h"

namespace Kestrum::Velquin {

class Operator;
class Visitor;

// The columns of the visitor list in their design order. The column layout moves columns
// 2 to 29; cells are found by their header text, never by a position on screen.
namespace VisitorCol {
enum : int {
    State = 0,
    Flag,  // important customer
    RecordId,
    VisitorId,
    Name,
    Count,
    IP,
    Location,
    EnterTime,
    WaitTime,
    LastMsg,
    LeaveTime,
    Operators,  // "客服"
    CurrentPage,
    Language,
    LoginName,
    LoginType,
    City,
    Products,
    UserType,
    Corp,
    CertificateNum,
    InstallAddr,
    Memo,
    ChatDuration,
    Phone,
    Keyword,
    EntryPage,
    Referrer,
    CodeGroup,
};
}  // namespace VisitorCol
inline constexpr int kVisitorColumnCount = 30;

// The header text of a design column ("" past the range). The flag column is headed
// "重要客户" so that a sort list can name it.
const std::string& VisitorColumnHeader(int column);
// The design column carrying the header (ASCII letter case ignored); -1 for none.
int VisitorColumnOfHeader(std::string_view header);
// The width the column has before any layout is applied.
int VisitorColumnDesignWidth(int column);

struct RowColour {
    uint8_t Red = 255;
    uint8_t Green = 255;
    uint8_t Blue = 255;
    friend bool operator==(const RowColour&, const RowColour&) = default;
};

// The texts of a row's design columns, kept end to end in one string, each after its length
// (a row of the list holds a few hundred bytes of text over 30 cells, most of them empty,
// and the list holds a row per visitor: a table of where each cell starts would cost more
// than the lengths, which are one byte for a cell of up to 127 bytes). Reading a cell walks
// the lengths before it. A row never written holds nothing. Read a cell as a view; write it
// through `row.Cells[column] = text`.
class RowCells {
public:
    // A writable cell.
    class Cell {
    public:
        Cell& operator=(std::string_view text) {
            cells_.Set(column_, text);
            return *this;
        }
        Cell& operator=(const Cell& other) { return *this = std::string_view(other); }
        void clear() { cells_.Set(column_, {}); }
        operator std::string_view() const { return std::as_const(cells_)[column_]; }
        bool empty() const { return std::string_view(*this).empty(); }
        size_t find(std::string_view text) const { return std::string_view(*this).find(text); }
        friend bool operator==(const Cell& cell, std::string_view text) {
            return std::string_view(cell) == text;
        }
        friend std::ostream& operator<<(std::ostream& os, const Cell& cell) {
            return os << std::string_view(cell);
        }

    private:
        friend class RowCells;
        Cell(RowCells& cells, int column) : cells_(cells), column_(column) {}
        RowCells& cells_;
        int column_;
    };

    std::string_view operator[](int column) const;
    Cell operator[](int column) { return Cell(*this, column); }
    void Set(int column, std::string_view text);
    // Equal when every cell is: a row whose cells were all emptied again equals a new one.
    friend bool operator==(const RowCells& a, const RowCells& b);

private:
    // Where the cell's length starts, where its text starts and the text's length.
    struct Place {
        size_t lengthAt;
        size_t textAt;
        size_t length;
    };
    Place Find(int column) const;

    // Per column in design order: the text's length in 7-bit groups, low group first, the
    // top bit of a byte set when another group follows; then the text. Empty for a row never
    // written.
    std::string text_;
};

// What the visitor list shows for one visitor: the texts of the design columns (plain
// text, never markup) and the pictures beside them.
struct VisitorRow {
    RowCells Cells;    // Cells[State] and Cells[Flag] stay ""
    int Picture = -1;  // state picture, -1 none
    RowColour Colour;  // background of the whole row
    bool ImportantFlag = false;
    int EnginePicture = -1;   // picture of the search engine before the keyword, -1 none
    bool NameMarker = false;  // the co-browse marker the chat pane puts before the name
    // Target of the entry link when it is an http(s) address, else "": the visitor's entry
    // address, shared with it rather than copied into each row.
    Util::SharedText EntryUrl;
    int64_t EnterTimeMs = -1;

    std::string VisitorId() const { return std::string(Cells[VisitorCol::VisitorId]); }
    friend bool operator==(const VisitorRow&, const VisitorRow&) = default;
};
void PrintTo(const VisitorRow& row, std::ostream* os);

// The text of the cell of a header in the row; "" when no column carries the header.
std::string ReadCell(const VisitorRow& row, std::string_view header);

// What the row writer reads besides the visitor.
struct VisitorGridContext {
    int Edition = 10;
    int TrustLevelThreshold = 5;
    bool FlagColumnShown = false;  // the flag is put only while its column has a width
    std::function<const Operator*(const std::string&)> FindOperator;
};

// What a redraw asks the main window to do besides writing the row.
struct RowWriteEffects {
    bool EndCoBrowse = false;  // end the co-browse display of the visitor (it left state 2, 19)
    bool PickFlag = false;     // a pick (state 8) of a visitor that shows chat activity
    friend bool operator==(const RowWriteEffects&, const RowWriteEffects&) = default;
};

// Server time (ms since 1970) as "hh:mm" at UTC+8, whatever the machine's zone; "" for -1.
std::string ServerClockText(int64_t ms);
// Seconds as "hh:mm:ss" (hours not wrapped); "" for a negative count.
std::string DurationText(int64_t seconds);

// The position (0 to 20) of a search engine in the list of known engines, ASCII case
// ignored; -1 for an unknown or empty name.
int SearchEnginePicture(std::string_view engine);
// The engine's name at a picture position; "" out of range.
std::string_view SearchEngineName(int picture);

// The row writer: every column that comes from the visitor's own data.
void AssignGridRow(Visitor& visitor, VisitorRow& row, const VisitorGridContext& context,
                   RowWriteEffects& effects);
// The state redraw: picture, colour, emptied cells, key (kept in the visitor's StateKey)
// and the row writer where the state asks for it.
void VisitorStateToGrid(Visitor& visitor, VisitorRow& row, const VisitorGridContext& context,
                        RowWriteEffects& effects);

// The background of a state's rows; none for a state that leaves the colour as it was.
std::optional<RowColour> VisitorRowColour(int state);
// The plain picture of a chatting state (2, 18, 19); -1 for any other.
int PlainChatPicture(int state, bool inserted);
// The next picture of the blink toggle for a chatting visitor; `current` for any state
// other than 2, 18, 19. `drawZeroToNine` is asked only in state 2 with an unanswered line.
int NextBlinkPicture(const Visitor& visitor, int current,
                     const std::function<int()>& drawZeroToNine);

// The hint of a state picture; null where the grid's own hint stays (17, above 20, -1).
const char* VisitorStateHint(int state, bool inserted);
// The hint of a header cell.
std::string VisitorHeaderHint(int column);

}  // namespace Kestrum::Velquin
