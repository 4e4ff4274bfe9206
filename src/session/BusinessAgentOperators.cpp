// Server messages about operators: the status list, a person's details, the login
// receipt, operator lines and chat counts.
#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "protocol/down/DelInfoMsg.h"
#include "protocol/down/GroupInfo.h"
#include "protocol/down/LoginReceipt.h"
#include "protocol/down/OpNotifyMsg.h"
#include "protocol/down/OperatorChatNumberGroup.h"
#include "protocol/down/OperatorStatusInfoGroup.h"
#include "protocol/down/OperatorToOperatorMsg.h"
#include "protocol/down/PersonInformation.h"
#include "protocol/down/SKILLS.h"
#include "session/BusinessAgent.h"
#include "session/OperatorChatText.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

namespace {

// Splits on every '|' and keeps empty pieces: "a||b" gives a, empty, b, and an empty text gives
// one empty piece. The last piece runs to the end because npos as a length means everything that
// remains.
std::vector<std::string> SplitBar(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

// A chat count moved by `delta`, held inside what the counter can hold.
int32_t AddCount(int32_t count, int64_t delta) {
    // Adds in 64 bits, then clamps, so INT32_MAX plus 1 stays at INT32_MAX instead of wrapping.
    int64_t sum = static_cast<int64_t>(count) + delta;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

void BusinessAgent::Apply(OperatorStatusInfoGroup& m) {
    for (const OperatorInfo& entry : m.items) {
        // An entry without an operator id cannot be matched, so it is skipped with a warning.
        if (entry.oid.empty()) {
            LogDropped(m, entry.oid, true);
            continue;
        }
        Operator* op = FindOperator(entry.oid);
        const bool isNew = op == nullptr;
        if (isNew) {
            AddOperator(std::make_shared<Operator>(entry.oid));
            op = FindOperator(entry.oid);
        }
        op->OperatorID = entry.oid;
        op->Role = entry.otp;
        op->Name = entry.ona;
        op->Email = entry.em;
        op->Phone = entry.ph;
        op->GroupID = entry.gid;
        const std::string skills = entry.skillID.empty() ? "未分组" : entry.skillID;
        if (skills != op->Skills) {
            if (!isNew) {
                // An operator known without a skill text (the own operator after the
                // login) stands under "未分组": that entry is lost too.
                std::vector<std::string> lost =
                    SplitBar(op->Skills.empty() ? std::string("未分组") : op->Skills);
                // lost is the old ids minus the new ones, removing one occurrence per match. Old
                // "1|2|3" and new "2|4" give lost 1 and 3. A new operator raises no skill change.
                for (const std::string& id : SplitBar(skills)) {
                    auto it = std::find(lost.begin(), lost.end(), id);
                    if (it != lost.end()) lost.erase(it);
                }
                events_.OperatorSkillChange.Raise(op, lost);
            }
            op->Skills = skills;
        }
        if (isNew) events_.OperatorStatusGroup.Raise(op);
        // Status -1 leaves the status alone. Any other status is set only while the table, after
        // the events above, still returns this object for the id.
        if (entry.sta != -1 && FindOperator(entry.oid) == op) SetOperatorStatus(op, entry.sta);
    }
}

void BusinessAgent::Apply(PersonInformation& m) {
    if (curVisitor_ && curVisitor_->ID == m.id) events_.PersonInformation.Raise();
}

void BusinessAgent::Apply(LoginReceipt& m) {
    Operator* me = GetOwnOperator();
    me->OperatorID = m.oid;
    me->Role = m.ptp;
    me->Permissions = m.permissions;
    SetOperatorStatus(me, m.sta);
}

void BusinessAgent::Apply(OperatorToOperatorMsg& m) {
    Operator* from = FindOperator(m.fid);
    if (!from) return LogDropped(m, m.fid);
    // Type 3 counts as a broadcast: it gets no addressee, and the own operator's copy is ignored.
    const bool broadcast = m.ttp == 3;
    if (from == GetOwnOperator() && broadcast) return;  // my own broadcast coming back
    OperatorChattingActivity::OperatorChattingItem item;
    item.Time = m.GetTm();
    item.Kind = 0;
    item.From = Operators.at(m.fid);
    if (!broadcast) item.To = ownOperator_;
    const std::string html = OperatorChatText::PeerLineHtml(m.text);
    // The stored line keeps the sanitized HTML, while OperatorSendMsgToMe below gets the HTML from
    // before sanitizing.
    item.Text = SanitizeChatHtml(html);
    OperatorChat->Items.push_back(std::move(item));
    events_.OperatorChatChanged.Raise();
    events_.OperatorSendMsgToMe.Raise(from, broadcast, html);
}

void BusinessAgent::Apply(OperatorChatNumberGroup& m) {
    // Entries with state 0 are gathered per id, the last one winning, and added after the loop.
    // State 1 adds one; state 2 subtracts one but never goes below 0. Example: count 3, then sta
    // 1, then sta 0 with count 2, gives 4 in the loop and 6 after it.
    std::map<std::string, int32_t> counts;
    for (const OperatorChatNumber& entry : m.items) {
        Operator* op = FindOperator(entry.oid);
        if (!op) continue;
        switch (entry.sta) {
            case 0:
                counts[entry.oid] = entry.count;
                break;
            case 1:
                op->SetChatCount(AddCount(op->GetChatCount(), 1));
                break;
            case 2:
                if (op->GetChatCount() > 0) op->SetChatCount(op->GetChatCount() - 1);
                break;
            default:
                break;
        }
    }
    for (const auto& [id, count] : counts)
        if (Operator* op = FindOperator(id)) op->SetChatCount(AddCount(op->GetChatCount(), count));
}

}  // namespace Kestrum::Velquin

// ----- groups, skills, deletions and operator notices -----

namespace Kestrum::Velquin {

void BusinessAgent::Apply(GroupInfo& m) {
    events_.GroupInfoChanged.Raise(&m);
}

void BusinessAgent::Apply(SKILLS& m) {
    for (size_t i = 0; i < m.skills.Count(); ++i) {
        const TSkill* entry = m.skills.GetSkill(i);
        // Matched by id; an unknown id is added with its parent. UpdateSkillIDList fires once,
        // after the whole list.
        if (TSkill* known = SkillList.Find(entry->id)) {
            // The parent stays: the tree keeps its place.
            known->name = entry->name;
            known->description = entry->description;
            known->state = entry->state;
        } else {
            SkillList.AddSkill(entry->id, entry->name, entry->description, entry->parentId,
                               entry->state);
        }
    }
    events_.UpdateSkillIDList.Raise();
}

void BusinessAgent::Apply(DelInfoMsg& m) {
    // ty 1 names an operator and ty 2 a skill, and each returns after its event. Only an unknown
    // id or another ty reaches the debug line.
    if (m.ty == 1) {
        if (Operator* op = FindOperator(m.id)) return events_.RemoveOp.Raise(op);
    } else if (m.ty == 2) {
        if (TSkill* skill = SkillList.Find(m.id)) return events_.GroupDeleted.Raise(skill);
    }
    LogDropped(m, m.id);
}

void BusinessAgent::Apply(OpNotifyMsg& m) {
    // act 0 removes the id and act 1 adds it once; any other act changes nothing. The event always
    // carries the list's current size.
    auto it = std::find(OpNotifyIdList.begin(), OpNotifyIdList.end(), m.id);
    if (m.act == 0 && it != OpNotifyIdList.end()) OpNotifyIdList.erase(it);
    if (m.act == 1 && it == OpNotifyIdList.end()) OpNotifyIdList.push_back(m.id);
    events_.OpNotify.Raise(static_cast<int>(OpNotifyIdList.size()));
}

}  // namespace Kestrum::Velquin
