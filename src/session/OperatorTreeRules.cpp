#include "session/OperatorTreeRules.h"

#include <algorithm>

#include "session/Operator.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

namespace {

bool IsBlank(unsigned char c) {
    return c <= 0x20;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

OperatorViewer ViewerOf(const Operator& own) {
    return {own.OperatorID, own.Role == Operator::kRoleAdministrator};
}

void PrintTo(const OperatorCaption& caption, std::ostream* os) {
    *os << "{\"" << caption.Text << "\", picture " << caption.Picture
        << (caption.CountShown ? ", count shown}" : ", no count}");
}

OperatorCaption MakeOperatorCaption(const Operator& op, const OperatorViewer& viewer) {
    OperatorCaption caption;
    // An unknown status shows no name and keeps the entry's picture; the marks and the
    // chat count still show.
    const char* state = nullptr;
    switch (op.Status) {
        case -1:
        case Operator::kStatusOffline:
            state = "  (离线)";
            caption.Picture = kPictureOffline;
            break;
        case Operator::kStatusOnline:
            state = "  (联机)";
            caption.Picture = 1;
            break;
        case Operator::kStatusBusy:
            state = "  (忙碌)";
            caption.Picture = 2;
            break;
        case Operator::kStatusAway:
            state = "  (离开)";
            caption.Picture = 3;
            break;
        case Operator::kStatusHidden:
            // Someone who may not see hidden operators sees an offline one.
            state = viewer.Admin ? "  (隐身)" : "  (离线)";
            caption.Picture = viewer.Admin ? kPictureHidden : kPictureOffline;
            break;
        default:
            break;
    }
    caption.CountShown = op.Status != Operator::kStatusHidden || viewer.Admin;
    if (op.Role == Operator::kRoleAdministrator) caption.Text = "【管】 ";
    if (op.OperatorID == viewer.Id) caption.Text += "【ME】 ";
    if (state) {
        caption.Text += FullShownName(op.Name);
        caption.Text += state;
    }
    const int32_t count = op.GetChatCount();
    if (caption.CountShown && count > 0) {
        caption.Text += " 【对话数:" + std::to_string(count) + "】";
    }
    return caption;
}

std::string NormalizeOperatorSearch(std::string_view boxText) {
    const std::string_view text = Trimmed(boxText);
    if (text == kOperatorSearchPlaceholder) return {};
    return std::string(text);
}

bool OperatorPasses(const Operator& op, std::string_view search, OperatorStatusFilter filter,
                    bool viewerAdmin) {
    if (!search.empty()) return AsciiLower(op.Name).find(AsciiLower(search)) != std::string::npos;
    const int32_t status = op.Status;
    switch (filter) {
        case OperatorStatusFilter::All:
            return true;
        case OperatorStatusFilter::NotOffline:
            if (status == -1 || status == Operator::kStatusOffline) return false;
            return viewerAdmin || status != Operator::kStatusHidden;
        case OperatorStatusFilter::Online:
            return status == Operator::kStatusOnline;
        case OperatorStatusFilter::Busy:
            return status == Operator::kStatusBusy;
        case OperatorStatusFilter::Away:
            return status == Operator::kStatusAway;
        case OperatorStatusFilter::Hidden:
            return status == Operator::kStatusHidden;
    }
    return false;
}

std::vector<std::string> OperatorSkillIds(std::string_view skills) {
    if (skills.empty()) return {kUngroupedSkillId};
    std::vector<std::string> ids;
    size_t start = 0;
    while (true) {
        const size_t bar = skills.find('|', start);
        ids.emplace_back(skills.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return ids;
}

int RankOfPicture(int picture) {
    return picture == kPictureOffline ? 5 : picture;
}

namespace {

int CompareBytes(const std::string& a, const std::string& b) {
    // Byte-wise as 8-bit text: unsigned bytes, a prefix first.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareInts(int a, int b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int CompareOperatorEntries(const OperatorSortKey& a, const OperatorSortKey& b,
                           OperatorSortRule rule) {
    const bool operators = a.IsOperator && b.IsOperator;
    if (rule == OperatorSortRule::ByState) {
        if (a.Rank != b.Rank) return CompareInts(a.Rank, b.Rank);
        if (!operators) return 0;
        if (a.ChatCount != b.ChatCount) return CompareInts(b.ChatCount, a.ChatCount);
        return CompareBytes(a.Bytes, b.Bytes);
    }
    if (!operators) return 0;
    if (a.ChatCount != b.ChatCount) return CompareInts(b.ChatCount, a.ChatCount);
    if (a.Rank != b.Rank) return CompareInts(a.Rank, b.Rank);
    return CompareBytes(a.Bytes, b.Bytes);
}

OperatorComboChange OperatorComboUpkeep(int32_t status, bool listed, bool viewerAdmin,
                                        bool operatorAdmin) {
    switch (status) {
        case Operator::kStatusOffline:
            return listed ? OperatorComboChange::Remove : OperatorComboChange::None;
        case Operator::kStatusOnline:
        case Operator::kStatusBusy:
        case Operator::kStatusAway:
            return listed ? OperatorComboChange::None : OperatorComboChange::Append;
        case Operator::kStatusHidden:
            if (listed && !viewerAdmin && operatorAdmin) return OperatorComboChange::Remove;
            if (!listed && viewerAdmin) return OperatorComboChange::Append;
            return OperatorComboChange::None;
        default:
            return OperatorComboChange::None;
    }
}

}  // namespace Kestrum::Velquin
