#include "session/SessionLists.h"

#include <cstdio>

#include "platform/AsciiText.h"
#include "session/Activity.h"
#include "session/Operator.h"
#include "session/Visitor.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

using Platform::AsciiLowerCopy;
using Platform::EqualsNoCase;
using Platform::TrimControls;

void TGridUpdateCacheList::Add(const std::string& id) {
    if (folded_.insert(AsciiLowerCopy(id)).second) ids_.push_back(id);
}

bool TGridUpdateCacheList::Contains(const std::string& id) const {
    return folded_.count(AsciiLowerCopy(id)) != 0;
}

void TGridUpdateCacheList::Remove(const std::string& id) {
    if (folded_.erase(AsciiLowerCopy(id)) == 0) return;
    for (auto it = ids_.begin(); it != ids_.end(); ++it)
        if (EqualsNoCase(*it, id)) {
            ids_.erase(it);
            return;
        }
}

void TGridUpdateCacheList::Clear() {
    ids_.clear();
    folded_.clear();
}

namespace {

std::string EvaluationCaption(const TWaitForEvalue& entry) {
    return "评估与访客[" + FullShownName(entry.VisitorName) + "(" +
           WithoutDirectionControls(entry.RecordID) + ")]的对话";
}

}  // namespace

int TWaitForEvalueList::IndexOf(const std::string& key) const {
    const std::string_view wanted = TrimControls(key);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (TrimControls(entries_[i].second->RecordID) == wanted) return static_cast<int>(i);
    return -1;
}

TWaitForEvalue* TWaitForEvalueList::Add(const std::string& visitorId, const std::string& recordId,
                                        const std::string& ckid, const std::string& name,
                                        const std::string& questionType, int32_t grade,
                                        const std::string& chatSubject, const std::string& chatMemo,
                                        bool isSms) {
    if (const int index = IndexOf(recordId); index >= 0) return entries_[index].second.get();
    auto entry = std::make_unique<TWaitForEvalue>();
    entry->VisitorID = visitorId;
    entry->RecordID = recordId;
    entry->Ckid = ckid;
    entry->VisitorName = name.empty() ? visitorId : name;
    entry->QuestionType = questionType;
    entry->Grade = grade;
    entry->ChatSubject = chatSubject;
    entry->ChatMemo = chatMemo;
    entry->IsSms = isSms;
    std::string caption = EvaluationCaption(*entry);
    entries_.emplace_back(std::move(caption), std::move(entry));
    return entries_.back().second.get();
}

TWaitForEvalue* TWaitForEvalueList::Find(const std::string& key) const {
    return GetItem(IndexOf(key));
}

std::unique_ptr<TWaitForEvalue> TWaitForEvalueList::Extract(const std::string& key) {
    const int index = IndexOf(key);
    if (index < 0) return nullptr;
    auto entry = std::move(entries_[index].second);
    entries_.erase(entries_.begin() + index);
    return entry;
}

void TWaitForEvalueList::Remove(const std::string& key) {
    Delete(IndexOf(key));
}

void TWaitForEvalueList::Delete(int index) {
    if (index >= 0 && index < Count()) entries_.erase(entries_.begin() + index);
}

TWaitForEvalue* TWaitForEvalueList::GetItem(int index) const {
    return index >= 0 && index < Count() ? entries_[index].second.get() : nullptr;
}

std::string TWaitForEvalueList::GetKey(int index) const {
    const TWaitForEvalue* entry = GetItem(index);
    return entry ? entry->RecordID : std::string();
}

std::string TWaitForEvalueList::GetCaption(int index) const {
    return index >= 0 && index < Count() ? entries_[index].first : std::string();
}

std::string TNavigationList::LineOf(const Visitor& visitor) const {
    const std::string name = FullShownName(visitor.GetDisplayName());
    switch (kind_) {
        case kRequesting:
            return "访客 " + name + " 请求对话";
        case kTransfers: {
            if (!visitor.CurChat) return {};
            const Operator* op = visitor.CurChat->GetOp();
            return "访客 " + name + " 与 " + (op ? FullShownName(op->Name) : std::string());
        }
        case kChattingWithMe: {
            std::string line = "与访客 " + name + " 对话中";
            if (visitor.NewMessageCount > 0)
                line += "(" + std::to_string(visitor.NewMessageCount) + "条新消息)";
            if (visitor.GetState() == 4) line += "(正在传送对话)";
            return line;
        }
        case kWaitingEvaluation:
            return "与访客 " + name + " 的谈话已结束，等待评估";
        default:
            return {};
    }
}

void TNavigationList::AddOrUpdateVisitor(const Visitor* visitor) {
    if (!visitor) return;
    const int index = IndexOfVisitor(visitor);
    if (index < 0) {
        lines_.push_back(LineOf(*visitor));
        ids_.push_back(visitor->ID);
    } else if (kind_ == kChattingWithMe) {
        lines_[index] = LineOf(*visitor);
    }
}

bool TNavigationList::RebuildLine(const Visitor* visitor) {
    const int index = IndexOfVisitor(visitor);
    if (index < 0) return false;
    lines_[index] = LineOf(*visitor);
    return true;
}

void TNavigationList::RemoveVisitor(const Visitor* visitor) {
    const int index = IndexOfVisitor(visitor);
    if (index < 0) return;
    lines_.erase(lines_.begin() + index);
    ids_.erase(ids_.begin() + index);
}

int TNavigationList::IndexOfVisitor(const Visitor* visitor) const {
    if (!visitor) return -1;
    for (size_t i = 0; i < ids_.size(); ++i)
        if (EqualsNoCase(ids_[i], visitor->ID)) return static_cast<int>(i);
    return -1;
}

std::string TNavigationList::GetVisitorID(int index) const {
    return index >= 0 && index < Count() ? ids_[index] : std::string();
}

std::string TNavigationList::GetSummary() const {
    const char* heading = nullptr;
    switch (kind_) {
        case kRequesting:
            heading = "请求对话的访客(%d个)";
            break;
        case kTransfers:
            heading = "未处理的对话传送请求(%d个)";
            break;
        case kChattingWithMe:
            heading = "与我对话的访客(%d个)";
            break;
        case kWaitingEvaluation:
            heading = "等待我评估的访客(%d个)";
            break;
        default:
            break;
    }
    std::string summary;
    if (heading) {
        char buf[96];
        std::snprintf(buf, sizeof buf, heading, Count());
        summary = buf;
        summary += "\r\n";
    }
    for (const std::string& line : lines_) summary += line + "\r\n";
    return summary;
}

}  // namespace Kestrum::Velquin
