/*
 * Turns visitors into rows of the visitor grid, and gives the grid its headers, widths, pictures,
 * colours and hints. RowCells packs a row's cells into one string, each cell a length prefix
 * followed by its bytes. VisitorStateToGrid redraws a row: it sets the colour and picture, clears
 * the cells the state leaves blank, calls AssignGridRow for states that show data, and sets the
 * visitor's StateKey. AssignGridRow reports side effects through RowWriteEffects. NextBlinkPicture
 * alternates a chat row's picture on each call.
 */
#include "session/VisitorCells.h"

#include <charconv>
#include <ostream>

#include "platform/AsciiText.h"
#include "session/Activity.h"
#include "session/Operator.h"
#include "session/Visitor.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// Indexed by column number; the header lookups, PrintTo and VisitorHeaderHint all read it by that
// index.
const std::array<std::string, kVisitorColumnCount> kHeaders = {
    "状态",         "重要客户",     "记录ID",   "访客ID",       "姓名",     "次数",
    "IP地址",       "地理位置",     "进入时刻", "等待时间",     "最后消息", "离开时刻",
    "客服",         "最近访问页面", "语种",     "登录名",       "登录方式", "城市",
    "产品类型列表", "用户类型",     "单位",     "证件号码",     "装机地址", "备注",
    "对话时长",     "手机号码",     "关键词",   "对话所在页面", "访客来源", "代码组名"};

// An engine's index is its picture number, so reordering the list changes the pictures.
constexpr std::array<std::string_view, 21> kEngines = {
    "163",      "baidu", "biglobe", "bing",     "china", "goo",   "google",
    "infoseek", "isou",  "jword",   "msn",      "nifty", "qq",    "sina",
    "sogou",    "sohu",  "soso",    "tianwang", "tom",   "yahoo", "youdao"};

std::string TwoDigits(int64_t value) {
    std::string text = std::to_string(value);
    // Pads only one-character texts: 7 gives "07", while 125 stays "125".
    return text.size() < 2 ? "0" + text : text;
}

void Empty(VisitorRow& row, std::initializer_list<int> columns) {
    for (int column : columns) row.Cells[column].clear();
}

std::string OperatorLabel(const Operator& op) {
    return op.Role == Operator::kRoleAdministrator ? op.Name + "【管】" : op.Name;
}

}  // namespace

const std::string& VisitorColumnHeader(int column) {
    static const std::string kNone;
    // An out-of-range column gets a static empty string, so the returned reference stays valid.
    return column >= 0 && column < kVisitorColumnCount ? kHeaders[column] : kNone;
}

int VisitorColumnOfHeader(std::string_view header) {
    for (int column = 0; column < kVisitorColumnCount; ++column)
        if (Platform::EqualsNoCase(kHeaders[column], header)) return column;
    return -1;
}

int VisitorColumnDesignWidth(int column) {
    if (column == VisitorCol::CurrentPage || column == VisitorCol::Products ||
        column == VisitorCol::EntryPage)
        return 92;
    if (column == VisitorCol::CodeGroup) return 136;
    // For columns not named above, 0 to 6 are 64 wide, 7 to 9 are 68 and the rest 70; for example,
    // column 8 gives 68.
    if (column <= 6) return 64;
    if (column <= 9) return 68;
    return 70;
}

void PrintTo(const VisitorRow& row, std::ostream* os) {
    *os << "{picture " << row.Picture << ", colour (" << int(row.Colour.Red) << ","
        << int(row.Colour.Green) << "," << int(row.Colour.Blue) << "), flag " << row.ImportantFlag
        << ", engine " << row.EnginePicture << ", marker " << row.NameMarker << ", url \""
        << row.EntryUrl.str() << "\", enter " << row.EnterTimeMs << ", cells:";
    // Columns 0 and 1 are left out, and empty cells print nothing.
    for (int column = 2; column < kVisitorColumnCount; ++column)
        if (!row.Cells[column].empty()) *os << " " << kHeaders[column] << "=" << row.Cells[column];
    *os << "}";
}

// Cells are stored in column order. Each is its byte length in 7-bit groups, low group first, with
// the high bit set on every byte but the last, followed by the bytes themselves; a length of 300
// is stored as 0xAC 0x02 (44 + 2×128). Find decodes from the start, one step per earlier column,
// and needs a non-empty text and a column in range, which its callers check.
RowCells::Place RowCells::Find(int column) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    size_t at = 0;
    for (int k = 0;; ++k) {
        const size_t lengthAt = at;
        size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char byte = bytes[at++];
            length |= static_cast<size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        if (k == column) return {lengthAt, at, length};
        at += length;
    }
}

std::string_view RowCells::operator[](int column) const {
    // An empty text stands for a row whose cells are all empty. The returned view points into
    // text_ and goes stale after the next Set.
    if (text_.empty() || column < 0 || column >= kVisitorColumnCount) return {};
    const Place place = Find(column);
    return std::string_view(text_).substr(place.textAt, place.length);
}

void RowCells::Set(int column, std::string_view text) {
    if (column < 0 || column >= kVisitorColumnCount) return;
    // An unchanged cell returns before any allocation or rewrite.
    if (std::as_const(*this)[column] == text) return;
    if (text_.empty()) text_.assign(kVisitorColumnCount, '\0');  // every cell empty
    // The new length and text first: the text may be a view of another cell of this row.
    std::string cell;
    // Five bytes hold any length below 2^35; the do-while writes a single zero byte for an empty
    // text.
    cell.reserve(text.size() + 5);
    size_t length = text.size();
    do {
        const auto group = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        cell.push_back(static_cast<char>(length ? group | 0x80 : group));
    } while (length);
    cell.append(text);
    const Place place = Find(column);
    // Replaces the old length and text together, from the length's first byte to the end of the
    // cell.
    text_.replace(place.lengthAt, place.textAt + place.length - place.lengthAt, cell);
    // A row rewritten many times keeps no more room than its texts need.
    if (text_.capacity() > 2 * text_.size() + 64) text_.shrink_to_fit();
}

bool operator==(const RowCells& a, const RowCells& b) {
    // Equal bytes mean equal rows. Otherwise the cells are compared one by one, because a
    // never-written row (empty text) and a row whose cells were written and then emptied (one zero
    // byte per column) hold different bytes for the same cells.
    if (a.text_ == b.text_) return true;
    for (int column = 0; column < kVisitorColumnCount; ++column)
        if (a[column] != b[column]) return false;
    return true;
}

std::string ReadCell(const VisitorRow& row, std::string_view header) {
    const int column = VisitorColumnOfHeader(header);
    return column >= 0 ? std::string(row.Cells[column]) : std::string();
}

std::string ServerClockText(int64_t ms) {
    if (ms == -1) return {};
    // Adds 28800 seconds (8 hours), then takes the time of day. The division truncates toward zero
    // and a negative remainder is lifted by a day, so -3600000 ms gives 25200 s, "07:00".
    int64_t seconds = ms / 1000 + 28800;
    int64_t ofDay = seconds % 86400;
    if (ofDay < 0) ofDay += 86400;
    return TwoDigits(ofDay / 3600) + ":" + TwoDigits(ofDay / 60 % 60);
}

std::string DurationText(int64_t seconds) {
    // 3725 seconds gives "01:02:05"; hours do not wrap at 24.
    if (seconds < 0) return {};
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
           TwoDigits(seconds % 60);
}

int SearchEnginePicture(std::string_view engine) {
    for (size_t i = 0; i < kEngines.size(); ++i)
        if (Platform::EqualsNoCase(kEngines[i], engine)) return static_cast<int>(i);
    return -1;
}

std::string_view SearchEngineName(int picture) {
    return picture >= 0 && picture < static_cast<int>(kEngines.size()) ? kEngines[picture]
                                                                       : std::string_view();
}

void AssignGridRow(Visitor& v, VisitorRow& row, const VisitorGridContext& context,
                   RowWriteEffects& effects) {
    using namespace VisitorCol;
    auto& c = row.Cells;
    // This function only writes cells and never clears them, so for a visitor that is not trusted,
    // the trusted-customer cells keep what they held. Reading Details() does not make the rarely
    // used part.
    c[VisitorId] = v.ID;
    if (v.Kind == 1) {
        c[Name] = v.TrustedName;
        c[LoginType] = v.Details().LoginType;
        c[City] = v.Details().TrustedCity;
        c[Products] = v.Details().Products;
        c[UserType] = v.Details().UserType;
        c[Corp] = v.Details().Corp;
        c[InstallAddr] = v.Details().InstallAddr;
        c[Memo] = v.Details().UserMemo;
        c[CertificateNum] = v.Details().CertificateNum;
        c[LoginName] = v.Details().TrustedLoginName;
        c[Phone] = v.Details().TrustedLoginName;
        // The flag is only ever set here, never cleared.
        if (v.Details().TrustLevel >= context.TrustLevelThreshold && context.FlagColumnShown)
            row.ImportantFlag = true;
    } else {
        c[Name] = v.CardName();
    }
    c[Count] = std::to_string(v.Tms);
    c[IP] = v.IP;
    c[Location] = v.Location;
    c[EnterTime] = ServerClockText(v.EnterTime);
    row.EnterTimeMs = v.EnterTime;
    // The entry link shows the page's alias; only an http(s) address is drawn as a link.
    const std::string link = v.EnterUrl.empty() ? std::string() : v.Alias.str();
    c[CurrentPage] = v.CurPageTitle.empty() ? link : v.CurPageTitle.str();
    c[Language] = v.Language;
    c[RecordId] = v.GetRecordID();
    const int state = v.GetState();
    // NameMarker is only cleared here, outside states 2 and 18.
    if (state != 2 && state != 18) row.NameMarker = false;
    // Outside states 2 and 19 a running co-browse ends: the visitor's flag drops at once and the
    // caller learns of it through EndCoBrowse, which is why the visitor is not const.
    if (v.CoBrowsing && state != 2 && state != 19) {
        effects.EndCoBrowse = true;
        v.CoBrowsing = false;
    }
    c[EntryPage] = link;
    row.EntryUrl =
        !v.EnterUrl.empty() && Util::IsWebAddress(v.EnterUrl) ? v.EnterUrl : Util::SharedText();
    c[Referrer] = v.Ref;
    if (context.Edition == 9) c[CodeGroup] = v.Cn;
    // The keyword is written once, and only beside a known engine's picture.
    if (!v.Ser.empty() && c[Keyword].empty()) {
        const int engine = SearchEnginePicture(v.Ser);
        if (engine >= 0) {
            row.EnginePicture = engine;
            c[Keyword] = v.Key;
        }
    }
    // With no operator on the current chat, the Operators cell keeps its old text. Participants
    // that FindOperator does not know are left out, and all of them are left out when it is empty.
    if (v.CurChat) {
        if (const Operator* op = v.CurChat->GetOp()) {
            std::string text = OperatorLabel(*op);
            for (const std::string& id : v.CurChat->Participants()) {
                const Operator* other = context.FindOperator ? context.FindOperator(id) : nullptr;
                if (other) text += "," + other->Name;
            }
            c[Operators] = text;
        }
    }
}

std::optional<RowColour> VisitorRowColour(int state) {
    // States not listed here, 21 among them, return no colour, so the row keeps the colour it had.
    switch (state) {
        case 0:
        case 6:
        case 7:
        case 17:
            return RowColour{255, 255, 255};
        case 1:
        case 8:
            return RowColour{255, 209, 209};
        case 2:
        case 4:
        case 9:
        case 18:
        case 19:
            return RowColour{255, 243, 203};
        case 16:
            return RowColour{228, 228, 228};
        case 3:
        case 5:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 20:
            return RowColour{232, 255, 209};
        default:
            return std::nullopt;
    }
}

void VisitorStateToGrid(Visitor& v, VisitorRow& row, const VisitorGridContext& context,
                        RowWriteEffects& effects) {
    using namespace VisitorCol;
    // The colour is set first. States 6 to 13, 15 and 21 below change only the picture and
    // StateKey and leave the cells as they were.
    if (auto colour = VisitorRowColour(v.GetState())) row.Colour = *colour;
    const bool trusted = v.Kind == 1;
    const int state = v.GetState();
    auto write = [&] { AssignGridRow(v, row, context, effects); };
    switch (state) {
        case 0:
            row.Picture = 21;
            Empty(row, {LeaveTime, ChatDuration});
            write();
            v.StateKey = trusted ? "3-1" : "3-2";
            break;
        case 1:
            row.Picture = 22;
            Empty(row, {LastMsg, LeaveTime, ChatDuration, Operators});
            // A running wait time is kept; only an empty cell starts at 00:00:00.
            if (row.Cells[WaitTime].empty()) row.Cells[WaitTime] = "00:00:00";
            write();
            v.StateKey = trusted ? "1-6" : "1-7";
            break;
        case 2:
            row.Picture = 3;
            Empty(row, {LeaveTime});
            write();
            v.StateKey = "1-1";
            break;
        case 3:
            row.Picture = 4;
            Empty(row, {WaitTime});
            write();
            v.StateKey = trusted ? "2-1" : "2-2";
            break;
        case 4:
            row.Picture = 8;
            Empty(row, {LeaveTime});
            write();
            v.StateKey = "1-1-0";
            break;
        case 5:
            row.Picture = 5;
            write();
            v.StateKey = "1-5";
            break;
        case 6:
        case 7:
            row.Picture = 0;
            v.StateKey = "3-1-0";
            break;
        case 8:
            // A visitor that already shows chat activity is being picked from a chat the
            // chat pane must take over; it reads and clears this flag.
            if (!row.Cells[LastMsg].empty())
                effects.PickFlag = true;
            else
                row.Picture = 0;
            v.StateKey = "1-3-0";
            break;
        case 9:
        case 21:
            row.Picture = 0;
            v.StateKey = "1-1-0";
            break;
        case 10:
        case 11:
            row.Picture = 0;
            v.StateKey = "1-5-0";
            break;
        case 12:
        case 13:
        case 15:
            row.Picture = 0;
            v.StateKey = "2-1-0";
            break;
        case 14:
            row.Picture = 6;
            write();
            v.StateKey = "2-1-0";
            break;
        case 16:
            // The write comes first so that the cells this state shows differently override
            // AssignGridRow's: the current page goes blank and the leave time appears.
            write();
            row.Picture = 7;
            row.Cells[ChatDuration].clear();
            row.Cells[LeaveTime] = ServerClockText(v.LeaveTime);
            row.Cells[CurrentPage].clear();
            v.StateKey = "4-1";
            break;
        case 17:
            // Clearing after the write keeps the Operators cell blank even when the current chat
            // still has an operator.
            write();
            row.Picture = 9;
            Empty(row, {WaitTime, LastMsg, LeaveTime, ChatDuration, Operators});
            v.StateKey = "3-1-0";
            break;
        case 18:
            row.Picture = v.Inserted ? 23 : 15;
            write();
            v.StateKey = "1-1";
            break;
        case 19:
            row.Picture = 16;
            write();
            v.StateKey = "1-1";
            break;
        case 20:
            row.Picture = 14;
            Empty(row, {WaitTime});
            write();
            v.StateKey = trusted ? "2-1" : "2-2";
            break;
        default:
            break;
    }
    // In these states a visitor without a page title shows its newest visited page, by title or
    // else by URL. State 16 is left out, so its cleared page stays blank.
    const bool fallback = (state >= 0 && state <= 5) || state == 14 || state == 17 || state == 20;
    if (fallback && v.CurPageTitle.empty() && !v.TracingList.empty()) {
        const Visitor::TracingInfo& newest = v.TracingList.front();
        row.Cells[CurrentPage] = newest.Title.empty() ? newest.Url : newest.Title;
    }
}

// The steady pictures of the three chat states, the same ones VisitorStateToGrid sets; -1 for any
// other state.
int PlainChatPicture(int state, bool inserted) {
    switch (state) {
        case 2:
            return 3;
        case 18:
            return inserted ? 23 : 15;
        case 19:
            return 16;
        default:
            return -1;
    }
}

int NextBlinkPicture(const Visitor& v, int current, const std::function<int()>& drawZeroToNine) {
    const int state = v.GetState();
    const int plain = PlainChatPicture(state, v.Inserted);
    if (plain < 0) return current;
    // For state 2 with an unanswered line, picture 3 goes to 13, or to 11 when drawZeroToNine
    // exists and returns more than 5; any other picture goes back to 3. For state 18 with a new
    // chat, 15 goes to 17 and anything else to 15. With neither flag set, the plain picture is
    // restored.
    const int lineAttention = state == 2 ? 13 : state == 18 ? 18 : 20;
    const int newChatAttention = state == 2 ? 12 : state == 18 ? 17 : 19;
    if (v.UnansweredLine) {
        if (current != plain) return plain;
        if (state == 2) return drawZeroToNine && drawZeroToNine() > 5 ? 11 : 13;
        return lineAttention;
    }
    if (v.NewChat) return current == plain ? newChatAttention : plain;
    return plain;
}

const char* VisitorStateHint(int state, bool inserted) {
    // State 17, state 21 and any unknown state have no hint (null).
    switch (state) {
        case 0:
            return "该访客正在浏览网页";
        case 1:
            return "该访客正在请求对话，请及时处理";
        case 2:
            return "该访客正在与您对话";
        case 3:
            return "该访客正在与其他客服对话";
        case 4:
            return "正在将对话传送给其他客服";
        case 5:
            return "正在向您传送该对话，请及时处理";
        case 6:
            return "正在等待该访客接受邀请";
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 15:
            return "正在对该访客执行操作，请稍候...";
        case 14:
            return "该对话正在被监控";
        case 16:
            return "该访客已下线";
        case 18:
            return inserted ? "您插入了该访客与其它客服的对话,您是多人对话的参与者"
                            : "该访客正在与您对话,您是多人对话的参与者";
        case 19:
            return "该访客正在与您对话,您是多人对话的发起者";
        case 20:
            return "该访客正在与其它客服进行多人对话";
        default:
            return nullptr;
    }
}

std::string VisitorHeaderHint(int column) {
    if (column == VisitorCol::State) return "单击此处以按状态排序";
    if (column == VisitorCol::Flag) return "单击此处以按重要客户排序";
    // An out-of-range column puts the empty header into the sentence.
    return "单击此处以按" + VisitorColumnHeader(column) + "排序";
}

}  // namespace Kestrum::Velquin
