/*
 * Converts between the [Alert] texts and one editable item per notice event. The constructor
 * splits both texts and parses each pair of lines, Defaults builds default texts and parses them
 * through that same constructor, and PopupText, AudioText and Save turn the items back into texts.
 * Sound lines go through NoticeDispatcher::ParseAudioLine, so the dialog and the dispatcher read
 * the same forms.
 */
#include "notices/TNotifyList.h"

#include "config/AlertConfig.h"
#include "config/NoticeEvents.h"
#include "config/TextList.h"
#include "notices/NoticeDispatcher.h"
#include "platform/IniFile.h"

namespace Kestrum::Velquin {

void PrintTo(const TNotifyList::TNotifyItem& item, std::ostream* os) {
    *os << "{sound " << item.sound << ", popup " << item.popup << ", type " << item.audioType
        << ", file \"" << item.file << "\", name \"" << item.name << "\"}";
}

TNotifyList::TNotifyList(const std::string& popups, const std::string& audios) {
    const std::vector<std::string> popupLines = AppConfig::SplitLines(popups);
    const std::vector<std::string> audioLines = AppConfig::SplitLines(audios);
    items_.resize(AppConfig::kNoticeEventCount);
    for (size_t i = 0; i < items_.size(); ++i) {
        TNotifyItem& item = items_[i];
        // A text with fewer lines than events gives the remaining events empty lines: pop-up off
        // and no sound form matched.
        const std::string popup = i < popupLines.size() ? popupLines[i] : std::string();
        const std::string audio = i < audioLines.size() ? audioLines[i] : std::string();
        item.popup = popup == "1";
        // The audio type starts from the pop-up line's number and is replaced below only for a
        // known sound form; with pop-up "1" and an unreadable sound line the item ends with type 1
        // and sound on.
        item.audioType = Platform::IniFile::ParseInteger(popup).value_or(0);
        std::string text;
        switch (NoticeDispatcher::ParseAudioLine(audio, text)) {
            case 0:
                item.audioType = 0;
                // The name of a silenced sound is kept, and AudioText writes it back.
                item.name = text;
                break;
            case 1:
                item.audioType = 1;
                item.name = text;
                break;
            case 2:
                item.audioType = 2;
                item.file = text;
                break;
            default:
                break;
        }
        item.sound = item.audioType != 0;
    }
}

TNotifyList TNotifyList::Defaults() {
    // Events on by default: transfers to me, chats with me, chat requests, visitors' and
    // operators' messages and system information.
    static constexpr bool kOn[AppConfig::kNoticeEventCount] = {
        true,  false, false, false, true,  false, false, true, false,
        false, false, true,  false, false, true,  false, true};
    std::string popups, audios;
    for (size_t i = 0; i < AppConfig::kNoticeEventCount; ++i) {
        popups += kOn[i] ? "1\r\n" : "0\r\n";
        audios += std::string("AudioType=") + (kOn[i] ? "1" : "0") + "__On" +
                  std::string(AppConfig::kNoticeEventNames[i]) + "\r\n";
    }
    return TNotifyList(popups, audios);
}

std::string TNotifyList::PopupText() {
    std::string text;
    for (const TNotifyItem& item : items_) text += item.popup ? "1\r\n" : "2\r\n";
    return text;
}

std::string TNotifyList::AudioText() {
    std::string text;
    for (TNotifyItem& item : items_) {
        // A sound switched on while its type is still 0 is promoted to type 1, the program's
        // sound; this changes the item itself, so a later Save sees type 1.
        if (item.sound && item.audioType == 0) item.audioType = 1;
        text += "AudioType=" + std::to_string(item.sound ? item.audioType : 0) + "__" +
                (item.file.empty() ? item.name : item.file) + "\r\n";
    }
    return text;
}

void TNotifyList::Save(AppConfig::AlertConfig& alert) {
    alert.SetPopups(PopupText());
    alert.SetAudios(AudioText());
}

}  // namespace Kestrum::Velquin
