#include "session/ClockStep.h"

#include <cstdio>
#include <exception>

#include "config/AutoResponseConfigurator.h"
#include "platform/DebugOutput.h"
#include "platform/Tick.h"
#include "session/BusinessAgent.h"
#include "session/OperatorChatText.h"
#include "session/VisitorStates.h"
#include "util/Loger.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Whole seconds between two server times, each first cut to whole seconds.
int64_t WholeSecondsBetween(int64_t fromMs, int64_t toMs) {
    auto seconds = [](int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); };
    return seconds(toMs) - seconds(fromMs);
}

}  // namespace

std::string SecondsAsTimeOfDay(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t inDay = seconds % kSecondsPerDay;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(inDay / 3600),
                  static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

void PrintTo(const ClockRowUpdate& u, std::ostream* os) {
    *os << "{" << u.visitorId << " duration=" << u.chatDuration.value_or("-")
        << " wait=" << u.waitTime.value_or("-") << (u.toggleUnanswered ? " toggle" : "") << "}";
}

void PrintTo(const ClockRepaint& r, std::ostream* os) {
    *os << "{ran=" << r.ran << " batch=" << r.batchRedraw << " ops=" << r.refreshOperatorCount
        << " newTask=" << r.newTask << " tray=" << static_cast<int>(r.traySwap) << "/"
        << r.trayStatusIcon << " rows=[";
    for (const auto& row : r.rows) PrintTo(row, os);
    *os << "] auto=[";
    for (const auto& id : r.automaticMessages) *os << id << " ";
    *os << "]}";
}

ClockStep::ClockStep(BusinessAgent& agent, const AutoResponseConfigurator& replies)
    : agent_(agent), replies_(replies) {}

ClockRepaint ClockStep::Tick(const ClockTickInput& input) {
    ClockRepaint out;
    if (input.quitting) return out;
    out.ran = true;
    out.refreshOperatorCount = input.operatorChatPageShown;
    try {
        // The rows queued since the last second are drawn before anything is counted: a
        // chat whose row this batch creates moves its clock in this very pass.
        out.batchRedraw = agent_.GridUpdateCache.Count() > 0;
        if (out.batchRedraw && input.batchRedraw) input.batchRedraw();
        const uint32_t start = Platform::GetTickCount();
        Platform::DebugOutput("开始更新");
        Pass(input, out);
        Platform::DebugOutput(
            "主界面isUpdateGridTimer耗时 = " +
            std::to_string(static_cast<int32_t>(Platform::GetTickCount() - start)));
    } catch (const std::exception& e) {
        // The next tick starts afresh; what this one changed so far is still repainted.
        Log().Error("TMainForm::Timer_ClockTimer", e.what());
        Platform::DebugOutput(std::string("TMainForm::Timer_ClockTimer ") + e.what());
    }
    DecideTray(input, out);
    return out;
}

void ClockStep::Pass(const ClockTickInput& input, ClockRepaint& out) {
    // Keeps a visitor that a sent line's listeners erase alive until the pass moved on.
    BusinessAgent::ModelOperation operation(agent_);
    std::vector<std::shared_ptr<Visitor>> visitors;
    visitors.reserve(agent_.Visitors.size());
    for (const auto& entry : agent_.Visitors) visitors.push_back(entry.second);
    // Nearly every visitor of a full console is in a chat and gets an update each second:
    // room for all of them at once, rather than the doublings of a growing vector, which
    // touch twice the memory every second and leave it dirty in the heap between trims.
    out.rows.reserve(visitors.size());

    for (const auto& held : visitors) {
        Visitor& visitor = *held;
        // A listener of an automatic message may have taken the visitor out meanwhile.
        if (agent_.FindVisitor(visitor.ID) != held.get()) continue;
        const bool hasRow = input.hasRow && input.hasRow(visitor);
        ClockRowUpdate row;
        const int32_t state = visitor.GetState();

        // The chat's running clock moves for every visitor with a row, shown or filtered
        // out, so the duration is right when a filtered row shows again.
        if (hasRow && visitor.CurChat && state != 0 && state != 16) {
            ChattingActivity& chat = *visitor.CurChat;
            chat.MsgTime += 1000;
            row.chatDuration =
                SecondsAsTimeOfDay(WholeSecondsBetween(chat.StartTime, chat.MsgTime));
        }

        if (state == 1) {
            ++visitor.RequestWaitSeconds;
            if (visitor.RequestWaitSeconds > 0) out.newTask = true;
            if (hasRow) row.waitTime = SecondsAsTimeOfDay(visitor.RequestWaitSeconds);
        } else if (VisitorStates::HasMyLiveChat(state)) {
            if (visitor.NewMessageCount > 0) out.newTask = true;
            if (visitor.UnansweredSince >= 0) {
                ++visitor.UnansweredSince;
                if (visitor.UnansweredSince2 >= 0) ++visitor.UnansweredSince2;
                AutomaticMessage(visitor, input, out);
            }
            if (hasRow)
                row.waitTime = visitor.UnansweredSince == -1
                                   ? std::string()
                                   : SecondsAsTimeOfDay(visitor.UnansweredSince);
            row.toggleUnanswered = true;
        } else {
            visitor.UnansweredLine = false;
            visitor.NewChat = false;
            visitor.NewMessageCount = 0;
            if (state == 5) out.newTask = true;
        }

        if (row.chatDuration || row.waitTime || row.toggleUnanswered) {
            row.visitorId = visitor.ID;
            out.rows.push_back(std::move(row));
        }
    }
}

void ClockStep::AutomaticMessage(Visitor& visitor, const ClockTickInput& input, ClockRepaint& out) {
    const int32_t state = visitor.GetState();
    if (!replies_.AutoMessage || visitor.UnansweredSince2 <= replies_.AutoMessageTimeout ||
        visitor.AutoMessageCount >= replies_.AutoResponseCount || state == 18)
        return;
    const std::string text = replies_.IsServerManaged()
                                 ? replies_.GetMessage(visitor.AutoMessageCount)
                                 : replies_.Message;
    if (VelquinHelper::IsNotBlank(text)) {
        const std::string html =
            OperatorChatText::ComposeLine(text, input.font, input.useColour, input.faceCodes);
        if (state == 2 || state == 4)
            agent_.ActionSendMsg(&visitor, html, false, true, html);
        else if (state == 19)
            agent_.ActionSendJoinedMsg(&visitor, html, false, true, html);
    }
    // Also an empty text counts: a chat gets at most AutoResponseCount tries.
    visitor.UnansweredSince2 = -1;
    ++visitor.AutoMessageCount;
    if (replies_.IsClearWaitTimer) visitor.UnansweredSince = -1;
    out.automaticMessages.push_back(visitor.ID);
}

void ClockStep::DecideTray(const ClockTickInput& input, ClockRepaint& out) {
    if (out.newTask && input.trayFlashChecked) {
        if (traySet_ == TrayIconSet::Still) {
            traySet_ = TrayIconSet::Cycling;
            out.traySwap = ClockRepaint::TraySwap::ToCycling;
        }
    } else if (traySet_ == TrayIconSet::Cycling) {
        traySet_ = TrayIconSet::Still;
        out.traySwap = ClockRepaint::TraySwap::ToStill;
        const Operator* me = agent_.GetOwnOperator();
        out.trayStatusIcon = me ? me->Status : 0;
    }
}

}  // namespace Kestrum::Velquin
