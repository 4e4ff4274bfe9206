#pragma once
#include <string>

#include "notices/Balloon_S.h"
#include "notices/SoundPlayer.h"

namespace Kestrum::Velquin {

namespace AppConfig {
class AlertConfig;
}

// The main window's notice sender: for a notice event it opens a balloon when the
// event's pop-up setting is on and plays the event's sound, both as the [Alert] section
// says at the moment of the call. Owned by the main window; GUI thread only.
class NoticeDispatcher {
public:
    NoticeDispatcher(Balloon::Balloon_S& balloon, SoundPlayer& player,
                     const AppConfig::AlertConfig& alert);

    // Event 0 to 16; 17 is a received file, which counts as a visitor's message (11)
    // when the headline names a visitor ("访客") and as an operator's message (16)
    // otherwise, its headline marked for the balloon.
    void NotifyEvent(int index, std::string headline, const std::string& detail,
                     const std::string& id);

    // How an [Alert] sound line reads: 0 none, 1 a sound of the program, 2 a file;
    // -1 for a line of no known form. `text` takes what follows the marker.
    static int ParseAudioLine(const std::string& line, std::string& text);

private:
    Balloon::Balloon_S& balloon_;
    SoundPlayer& player_;
    const AppConfig::AlertConfig& alert_;
};

}  // namespace Kestrum::Velquin
