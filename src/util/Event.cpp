/*
 * Keeps the process-wide report that EventBinding calls when a Bind takes over an event that
 * another live binding still holds; with no report set, a warning is logged.
 */
#include "util/Event.h"

#include <mutex>

#include "util/Loger.h"

namespace Kestrum::Util {
namespace {

std::mutex reportLock;

EventBinding::RebindReport& Report() {
    static EventBinding::RebindReport report;
    return report;
}

}  // namespace

EventBinding::RebindReport EventBinding::SetRebindReport(RebindReport report) {
    std::lock_guard lock(reportLock);
    std::swap(Report(), report);
    return report;
}

void EventBinding::ReportRebind(const std::string& where) {
    RebindReport report;
    {
        std::lock_guard lock(reportLock);
        // Copied under the lock and called outside it, so the report may call SetRebindReport
        // without deadlock.
        report = Report();
    }
    if (report) {
        report(where);
        return;
    }
    Velquin::Log().Warn("EventBinding",
                        "an event bound by another live owner was taken over at " + where);
}

}  // namespace Kestrum::Util
