#pragma once
#include <cstdint>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The switches of optional functions of the main window. The element text is a comma list
// of function codes; each code of a switch turns it on, every other switch stays off.
class FunctionControl : public LMDownMessage {
public:
    static constexpr int32_t kType = 865;

    FunctionControl() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    bool screenCapture = false;          // "5_2": the screen-capture button
    bool sendFile = false;               // "5_3": the send-file button
    bool helpBrowse = false;             // "5_4": the help-browse button
    bool emoticons = false;              // "5_10": the emoticon buttons of both chat inputs
    bool questionnaire = false;          // "5_11": questionnaire item, information collection
    bool collectInfoTable = false;       // "5_12": collect-info-table item, information collection
    bool invitation = false;             // "11_1": invitations, visit counters, recent-page column
    bool sideBarItem17 = false;          // "11_5": side-bar item 17
    bool monitoringTab = false;          // "11_6": the monitoring tab
    bool sideBarItems3And4 = false;      // "11_8": side-bar items 3 and 4
    bool hideSideBarItems7And8 = false;  // "13_2": hides side-bar items 7 and 8
};

}  // namespace Kestrum::Velquin
