#include "session/Activity.h"

#include <algorithm>
#include <random>

#include "session/Operator.h"
#include "session/Visitor.h"
#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

constexpr int64_t kServerOffset = 28800;  // server times are shown at UTC+8

template <class T>
std::weak_ptr<T> WeakOf(T* object) {
    return object ? object->weak_from_this() : std::weak_ptr<T>();
}

// The bold styled span of a line's header (as MakeStyledSpan builds it), opened and closed
// around text appended in place.
void OpenHeader(std::string& out, std::string_view colour) {
    out.append("<span style='font-size:11pt;font-weight:bold;color:").append(colour).append("'>");
}
void CloseHeader(std::string& out) {
    out.append("</span><br>");
}

}  // namespace

VisitingActivity::VisitingActivity(int64_t startTime, Visitor* visitor)
    : Activity(startTime), visitor_(WeakOf(visitor)), visitorId_(visitor ? visitor->ID : "") {}

Visitor* VisitingActivity::GetVisitor() const {
    return visitor_.lock().get();
}

std::string DecisionLink::Anchor(std::string_view textHtml) const {
    return MakeAnchor(textHtml, Token, Token, Token);
}

std::string MakeLinkToken() {
    // Straight from the system's random source: a token must not follow from earlier ones.
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(32);
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = device();
        for (int i = 0; i < 8; ++i, bits >>= 4) token.push_back(kHex[bits & 0xF]);
    }
    return token;
}

ChattingActivity::ChattingActivity(int64_t startTime, Visitor* chater, Operator* op, bool flag,
                                   bool isNew, std::shared_ptr<const SessionClock> clock)
    : Activity(startTime),
      IsNew(isNew),
      Flag(flag),
      chater_(WeakOf(chater)),
      chaterId_(chater ? chater->ID : ""),
      chaterName_(chater ? chater->GetDisplayName() : ""),
      op_(WeakOf(op)),
      clock_(clock ? std::move(clock) : SessionClock::System()) {
    LastPushTick = clock_->TickMs();
}

const ChattingActivity::HandOverPart& ChattingActivity::HandOver() const {
    static const HandOverPart kNone;
    return handOver_ ? *handOver_ : kNone;
}

ChattingActivity::HandOverPart& ChattingActivity::EditHandOver() {
    if (!handOver_) handOver_ = std::make_unique<HandOverPart>();
    return *handOver_;
}

void ChattingActivity::SetParticipants(std::vector<std::string> ids) {
    if (ids.empty() && !handOver_) return;
    EditHandOver().Participants = std::move(ids);
}

void ChattingActivity::ClearTransfer() {
    if (!handOver_) return;
    handOver_->TransferFrom.reset();
    handOver_->TransferTo.reset();
}

Visitor* ChattingActivity::GetChater() const {
    return chater_.lock().get();
}

const std::string& ChattingActivity::GetChaterName() const {
    if (auto chater = chater_.lock()) return chater->GetDisplayName();
    return chaterName_.empty() ? chaterId_ : chaterName_;
}

void ChattingActivity::ChaterGone(std::string lastName) {
    chaterName_ = std::move(lastName);
}

Operator* ChattingActivity::GetOp() const {
    return op_.lock().get();
}

void ChattingActivity::SetOp(Operator* op) {
    op_ = WeakOf(op);
}

ChattingActivity::ChattingItem& ChattingActivity::AddLine(int64_t time, int32_t kind,
                                                          int32_t sender, std::string html) {
    return Items.emplace_back(time, kind, sender, std::move(html));
}

ChattingActivity::ChattingItem& ChattingActivity::AddPeerLine(int64_t time, int32_t kind,
                                                              int32_t sender,
                                                              std::string_view markup) {
    // A peer's line cannot turn the direction of what follows it in the transcript.
    return Items.emplace_back(time, kind, sender,
                              WithoutDirectionControls(SanitizeChatHtml(markup)));
}

void ChattingActivity::AppendItemHtml(std::string& out, ChattingItem& item,
                                      const std::string& chaterName, const std::string& opName,
                                      const std::string& nowText) {
    switch (item.Kind) {
        case kMessage:
            if (item.Sender == kFromVisitor) {
                // The visitor's header always shows the server time afresh.
                OpenHeader(out, "#ff8833");
                out.append("访客").append(chaterName).append("　于 ");
                AppendDateTimeText(out, item.Time, kServerOffset);
                out.append(" 说:");
                CloseHeader(out);
                AppendIsolated(out, item.Text);
            } else if (item.Sender == kFromOperator) {
                if (item.TimeText.empty())
                    item.TimeText =
                        item.Time != 0 ? FormatDateTimeText(item.Time, kServerOffset) : nowText;
                OpenHeader(out, "#0088FF");
                out.append(opName).append(" 于 ").append(item.TimeText).append("说:");
                CloseHeader(out);
                out += item.Text;
            } else {
                out += item.Text;
            }
            break;
        case kPlain:
            out += item.Text;
            break;
        case kJoined:
            if (item.TimeText.empty()) item.TimeText = nowText;
            OpenHeader(out, "#0088FF");
            out.append(HtmlEscape(FullShownName(item.SenderName)))
                .append(" 于 ")
                .append(item.TimeText)
                .append(" 说:");
            CloseHeader(out);
            AppendIsolated(out, item.Text);
            break;
        default:
            break;
    }
    out += "<br>";
}

std::string ChattingActivity::ToHtml(size_t from) {
    std::string out;
    if (from >= Items.size()) return out;
    // One look at the lines to render: which names they show, whether one shows the time
    // of now, and the room their texts take.
    bool visitorLine = false, operatorLine = false, needsNow = false;
    size_t room = 0;
    for (size_t i = from; i < Items.size(); ++i) {
        const ChattingItem& item = Items[i];
        room += item.Text.size();
        if (item.Kind == kMessage) {
            visitorLine |= item.Sender == kFromVisitor;
            if (item.Sender == kFromOperator) {
                operatorLine = true;
                needsNow |= item.Time == 0 && item.TimeText.empty();
            }
        } else if (item.Kind == kJoined) {
            needsNow |= item.TimeText.empty();
            room += item.SenderName.size() * 6;  // escaped at worst
        }
    }
    // The names are escaped again only when they changed since the last rendering.
    auto escaped = [](const std::string& name, std::string& rendered, std::string& escapedName) {
        if (name != rendered || (escapedName.empty() && !name.empty())) {
            rendered = name;
            escapedName = HtmlEscape(FullShownName(name));
        }
    };
    if (!rendered_) rendered_ = std::make_unique<RenderedNames>();
    if (visitorLine) escaped(GetChaterName(), rendered_->chater, rendered_->escapedChater);
    const Operator* op = operatorLine ? GetOp() : nullptr;
    if (op) escaped(op->Name, rendered_->op, rendered_->escapedOp);
    static const std::string kNone;
    const std::string& chaterName = visitorLine ? rendered_->escapedChater : kNone;
    const std::string& opName = op ? rendered_->escapedOp : kNone;
    const std::string nowText = needsNow ? clock_->ShownTimeText() : std::string();
    // Room for every line at once: its text, its header (markup, names and a date of 19
    // characters), the marks isolating it and the closing break, so the output never grows
    // while it is built.
    constexpr size_t kHeaderRoom = sizeof("<span style='font-size:11pt;font-weight:bold;color:#ff8833'>"
                                          "访客　于  说:</span><br><br>") +
                                   19 + kIsolateStart.size() + kIsolateEnd.size();
    const size_t nameRoom = std::max(chaterName.size(), opName.size());
    room += (Items.size() - from) * (kHeaderRoom + nameRoom);
    out.reserve(room);
    for (size_t i = from; i < Items.size(); ++i)
        AppendItemHtml(out, Items[i], chaterName, opName, nowText);
    return out;
}

}  // namespace Kestrum::Velquin
