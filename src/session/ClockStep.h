#pragma once
// How the window wires this: one ClockStep lives beside the main window; its 1000 ms timer
// fills a ClockTickInput (quitting flag, pages, tray check item, grid rows and their batch
// redraw, chat-input font) and calls Tick, then applies the returned ClockRepaint to the
// grid, operator tree and tray.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "util/HtmlHelpers.h"

namespace Kestrum::Velquin {

class AutoResponseConfigurator;
class BusinessAgent;
class Visitor;

// The tray icon's picture set: the still one (one picture per own status) or the cycling
// one shown while there is something new to do.
enum class TrayIconSet { Still, Cycling };

// What the window provides for one tick.
struct ClockTickInput {
    bool quitting = false;               // a quit is under way: the tick does nothing
    bool operatorChatPageShown = false;  // the operator-chat page is the front page
    bool trayFlashChecked = true;        // "有新任务时在托盘区提醒" is checked
    // Whether the visitor has a row in the grid's model (shown or filtered out).
    std::function<bool(const Visitor&)> hasRow;
    // Draws the rows of the session's grid-update cache in one pass (and empties it); may
    // be empty.
    std::function<void()> batchRedraw;
    // The chat input's current text attributes for the automatic messages.
    std::optional<FontAttributes> font;
    bool useColour = false;
    // Replaces the emoticon codes of a line by their pictures; may be empty.
    std::function<void(std::string&)> faceCodes;
};

// The cells and the unanswered-line toggle of one visitor's grid row.
struct ClockRowUpdate {
    std::string visitorId;
    std::optional<std::string> chatDuration;  // "对话时长"
    std::optional<std::string> waitTime;      // "等待时间"
    bool toggleUnanswered = false;            // the row's blink toggle (with or without a row)
    friend bool operator==(const ClockRowUpdate&, const ClockRowUpdate&) = default;
};

// What the window repaints after a tick.
struct ClockRepaint {
    enum class TraySwap { None, ToCycling, ToStill };

    bool ran = false;                            // false: the tick was skipped (quitting)
    bool batchRedraw = false;                    // the session's queued rows were drawn first
    bool refreshOperatorCount = false;           // the operator-chat page's online count
    std::vector<ClockRowUpdate> rows;            // in visitor-ID order; only rows that changed
    std::vector<std::string> automaticMessages;  // visitors that got one (sent or empty)
    bool newTask = false;
    TraySwap traySwap = TraySwap::None;
    // With ToStill: the still set's picture, the own status (0 offline .. 4 hidden). The
    // request balloon closes and the sound replay stops; with ToCycling the replay starts.
    int trayStatusIcon = 0;
    friend bool operator==(const ClockRepaint&, const ClockRepaint&) = default;
};

void PrintTo(const ClockRowUpdate& update, std::ostream* os);
void PrintTo(const ClockRepaint& repaint, std::ostream* os);

// "hh:mm:ss" of a number of seconds as a time of day: past 24 hours it starts again at
// 00:00:00; a negative count shows 00:00:00.
std::string SecondsAsTimeOfDay(int64_t seconds);

// The console's one-second step over the session model: draws the queued grid rows, then
// advances every visitor's chat duration, request wait and reply waits (so a row the batch
// creates counts from this second on), sends the automatic messages after a visitor's
// silence and decides the tray icon's picture set. The pass's start, its duration and a
// failure go to the debugger output. Qt-free; GUI thread only.
class ClockStep {
public:
    ClockStep(BusinessAgent& agent, const AutoResponseConfigurator& replies);

    ClockRepaint Tick(const ClockTickInput& input);

    TrayIconSet CurrentTraySet() const { return traySet_; }
    // Whether the tray icon cycles its pictures (every 400 ms): while the cycling set is in.
    bool TrayCycling() const { return traySet_ == TrayIconSet::Cycling; }

private:
    void Pass(const ClockTickInput& input, ClockRepaint& out);
    void AutomaticMessage(Visitor& visitor, const ClockTickInput& input, ClockRepaint& out);
    void DecideTray(const ClockTickInput& input, ClockRepaint& out);

    BusinessAgent& agent_;
    const AutoResponseConfigurator& replies_;
    TrayIconSet traySet_ = TrayIconSet::Still;
};

}  // namespace Kestrum::Velquin
