#include "session/PhoneVisitor.h"

#include "session/SessionClock.h"
#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

PhoneVisitor::PhoneVisitor() : CurActivity(std::make_unique<PhoneVisitorActivity>()) {}

std::string PhoneVisitor::Render(const PhoneVisitorActivity& activity, bool withHeader) const {
    const std::string number = HtmlEscape(PhoneNumber);
    std::string html;
    if (withHeader) {
        html += MakeStyledSpan("记录ID:" + HtmlEscape(activity.RecordID), "#999999", false);
        html += "</br>";
    }
    for (const auto& item : activity.Items) {
        const std::string time = FormatTimeText(item.Time, 28800);
        if (item.Kind == 0) {
            html += "<b><font size='3' color='#0088FF'><font size='3' color='#000000'>" + time +
                    "</font>&nbsp;&nbsp;您</font></b><font size='3'> 对 </font> "
                    "<b><font size='3' color='#ff8833'>" +
                    number + "</font></b><font size='3'> 说:</font><br>";
            // An SMS's text keeps its own direction and leaves the lines around it alone.
            AppendIsolated(html, item.Text);
        } else if (item.Kind == 1) {
            html += "<b><font size='3' color='#ff8833'><font size='3' color='#000000'>" + time +
                    "</font>&nbsp;&nbsp;" + number +
                    "</font></b><font size='3'> 对 </font> "
                    "<b><font size='3' color='#0088ff'>您</font></b><font size='3'> 说:</font><br>";
            AppendIsolated(html, item.Text);
        } else {
            html += item.Text;
        }
        html += "<br>";
    }
    return VelquinHelper::WrapChatHtml(html);
}

std::string PhoneVisitor::ActivityToHtml(const std::string& recordId, bool withHeader) const {
    for (const auto& activity : History)
        if (activity && activity->RecordID == recordId) return Render(*activity, withHeader);
    if (CurActivity && CurActivity->RecordID == recordId) return Render(*CurActivity, withHeader);
    return {};
}

std::string PhoneVisitor::ToHtml(bool withHeader) const {
    std::string html;
    for (const auto& activity : History)
        if (activity) html += Render(*activity, withHeader);
    if (CurActivity) html += Render(*CurActivity, withHeader);
    return html;
}

}  // namespace Kestrum::Velquin
