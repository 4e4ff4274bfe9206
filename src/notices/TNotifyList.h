#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace Kestrum::Velquin {

namespace AppConfig {
class AlertConfig;
}

// The options dialog's working copy of the seventeen notice events' pop-up and sound
// settings, read from and written to the [Alert] texts (one line per event).
class TNotifyList {
public:
    struct TNotifyItem {
        bool sound = false;
        bool popup = false;
        int audioType = 0;  // 0 none, 1 a sound of the program, 2 a file
        std::string file;   // audio type 2
        std::string name;   // the program's sound (audio types 0 and 1)

        bool operator==(const TNotifyItem&) const = default;
    };

    // Reads one item per event from the pop-up and sound texts. A pop-up line that is no
    // whole number reads as "off" (audio type 0 before the sound line is looked at).
    TNotifyList(const std::string& popups, const std::string& audios);
    // The list of the dialog's "恢复默认值".
    static TNotifyList Defaults();

    std::vector<TNotifyItem>& Items() { return items_; }
    const std::vector<TNotifyItem>& Items() const { return items_; }

    // The texts Save stores: pop-up lines "1" or "2", sound lines "AudioType=%d__%s";
    // each line ended by CR LF.
    std::string PopupText();
    std::string AudioText();
    // Writes both texts into the settings object.
    void Save(AppConfig::AlertConfig& alert);

private:
    std::vector<TNotifyItem> items_;
};

void PrintTo(const TNotifyList::TNotifyItem& item, std::ostream* os);

}  // namespace Kestrum::Velquin
