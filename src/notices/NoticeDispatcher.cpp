/*
 * Turns a notice event into a balloon and a sound by reading the event's lines from the [Alert]
 * pop-up and sound texts on every call, so a changed setting applies to the next notice.
 * NotifyEvent remaps event 17 first, then checks the pop-up line, then parses the sound line with
 * ParseAudioLine, which TNotifyList also uses to read the same texts.
 */
#include "notices/NoticeDispatcher.h"

#include <vector>

#include "config/AlertConfig.h"
#include "config/TextList.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kTag = "NoticeDispatcher::NotifyEvent";

// An index below zero or past the last line gives an empty string, which matches neither the
// pop-up value nor any sound form.
std::string LineAt(const std::string& text, int index) {
    const std::vector<std::string> lines = AppConfig::SplitLines(text);
    return index >= 0 && static_cast<size_t>(index) < lines.size() ? lines[index] : std::string();
}

}  // namespace

NoticeDispatcher::NoticeDispatcher(Balloon::Balloon_S& balloon, SoundPlayer& player,
                                   const AppConfig::AlertConfig& alert)
    : balloon_(balloon), player_(player), alert_(alert) {}

int NoticeDispatcher::ParseAudioLine(const std::string& line, std::string& text) {
    static constexpr std::string_view kPrefix = "AudioType=";
    // Example: for "AudioType=2__a.wav" the digit '2' sits at offset 10 and "__" at 11, so 2 is
    // returned and text becomes "a.wav"; "AudioType=0__" alone is the shortest line accepted.
    static constexpr size_t kMarkerLength = 13;  // "AudioType=N__"
    if (line.size() < kMarkerLength || line.compare(0, kPrefix.size(), kPrefix) != 0 ||
        line.compare(kPrefix.size() + 1, 2, "__") != 0)
        return -1;
    const char digit = line[kPrefix.size()];
    if (digit < '0' || digit > '2') return -1;
    text = line.substr(kMarkerLength);
    return digit - '0';
}

void NoticeDispatcher::NotifyEvent(int index, std::string headline, const std::string& detail,
                                   const std::string& id) {
    if (index == 17) {
        if (headline.find("访客") != std::string::npos) {
            headline = "file@visitor" + headline;
            index = 11;
        } else {
            headline = "file@op" + headline;
            index = 16;
        }
    }
    // Only a line that is exactly "1" opens a balloon; a detail of "18" picks balloon kind 18 in
    // place of the index.
    if (LineAt(alert_.GetPopups(), index) == "1")
        balloon_.ShowBalloonWnd(detail == "18" ? 18 : index, headline, detail, id);

    const std::string line = LineAt(alert_.GetAudios(), index);
    std::string text;
    switch (ParseAudioLine(line, text)) {
        case 0:
            break;
        case 1:
            player_.PlayResource(text);
            break;
        case 2:
            player_.PlayFile(text);
            break;
        default:
            Log().Debug(kTag,
                        "no sound for notice " + std::to_string(index) + ": \"" + line + "\"");
            break;
    }
}

}  // namespace Kestrum::Velquin
