#include "ui/main/shell/ClockPaint.h"

#include "session/BusinessAgent.h"
#include "ui/main/visitors/VisitorListPanel.h"

namespace Kestrum::Velquin {

ClockTickInput ClockInputFor(VisitorListPanel& list) {
    ClockTickInput input;
    input.hasRow = [&list](const Visitor& visitor) {
        return list.SelectQueueGridRowByVisitorID(visitor.ID) >= 0;
    };
    input.batchRedraw = [&list] { list.OnBatchUpdateGridDataImpl(); };
    return input;
}

void PaintClockRepaint(VisitorListPanel& list, BusinessAgent& agent, const ClockRepaint& repaint) {
    if (!repaint.ran) return;
    for (const ClockRowUpdate& update : repaint.rows) {
        Visitor* visitor = agent.FindVisitor(update.visitorId);
        if (!visitor) continue;
        if (update.chatDuration || update.waitTime) {
            const int row = list.SelectQueueGridRowByVisitorID(update.visitorId);
            if (row >= 0) {
                if (update.chatDuration)
                    list.SetQueueGridCell(row, "对话时长", *update.chatDuration);
                if (update.waitTime) list.SetQueueGridCell(row, "等待时间", *update.waitTime);
            }
        }
        if (update.toggleUnanswered) list.SetVisitorGridRowOnChatComing(visitor);
    }
}

}  // namespace Kestrum::Velquin
