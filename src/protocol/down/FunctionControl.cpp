/*
 * Turns on the switches of a FunctionControl message whose codes appear in the element's
 * comma-separated text; a switch whose code is absent keeps its value.
 */
#include "protocol/down/FunctionControl.h"

#include <string>
#include <string_view>

#include "config/TextList.h"
#include "protocol/down/XmlPayload.h"

namespace Kestrum::Velquin {

void FunctionControl::ContinueRestore(const DownElement& node) {
    // Each entry binds a code to a member by reference, so a match sets that member directly.
    const struct {
        std::string_view code;
        bool& on;
    } switches[] = {
        {"5_2", screenCapture},
        {"5_3", sendFile},
        {"5_4", helpBrowse},
        {"5_10", emoticons},
        {"5_11", questionnaire},
        {"5_12", collectInfoTable},
        {"11_1", invitation},
        {"11_5", sideBarItem17},
        {"11_6", monitoringTab},
        {"11_8", sideBarItems3And4},
        {"13_2", hideSideBarItems7And8},
    };
    for (const std::string& code : AppConfig::SplitCommaText(XmlPayload::ElementText(node))) {
        // Codes compare whole, so "5_1" matches nothing and "5_10" only emoticons; unknown or
        // repeated codes change nothing further.
        for (const auto& s : switches)
            if (code == s.code) s.on = true;
    }
}

}  // namespace Kestrum::Velquin
