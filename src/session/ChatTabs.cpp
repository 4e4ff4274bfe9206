#include "session/ChatTabs.h"

#include "session/Visitor.h"

namespace Kestrum::Velquin {
namespace {

constexpr int kStateChattingWithOthers = 3;
constexpr int kStateMonitored = 14;
constexpr int kStateOffline = 16;

}  // namespace

int ChatTabs::Find(const std::string& visitorId) const {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].visitorId == visitorId) return static_cast<int>(i);
    return -1;
}

std::string ChatTabs::ActiveVisitorId() const {
    return active_ >= 0 && active_ < Count() ? tabs_[active_].visitorId : std::string();
}

int ChatTabs::Open(const Visitor& visitor) {
    Tab tab;
    tab.visitorId = visitor.ID;
    tab.caption = visitor.GetDisplayName();
    tabs_.push_back(std::move(tab));
    return Count() - 1;
}

ChatTabs::Activation ChatTabs::Activate(const Visitor* visitor) {
    if (!visitor) return Activation::None;
    const int index = Find(visitor->ID);
    if (index >= 0) {
        active_ = index;
        ShowName(*visitor);
        return Activation::OwnTab;
    }
    if (visitor->GetState() == kStateMonitored) {
        active_ = Open(*visitor);
        return Activation::NewTab;
    }
    active_ = -1;
    return Activation::HomePage;
}

std::string ChatTabs::Select(int index) {
    active_ = index >= 0 && index < Count() ? index : -1;
    return ActiveVisitorId();
}

void ChatTabs::ShowName(const Visitor& visitor) {
    const int index = Find(visitor.ID);
    if (index < 0) return;
    tabs_[index].unread = 0;
    tabs_[index].dark = false;
    tabs_[index].caption = visitor.GetDisplayName();
}

bool ChatTabs::FollowNames(const Lookup& lookup) {
    bool changed = false;
    for (Tab& tab : tabs_) {
        const Visitor* visitor = lookup ? lookup(tab.visitorId) : nullptr;
        if (!visitor || tab.dark) continue;
        // Most tabs show the name alone: compared without making a caption.
        const std::string& name = visitor->GetDisplayName();
        if (tab.unread <= 0 ? tab.caption == name : tab.caption == Caption(tab.unread, name))
            continue;
        tab.caption = Caption(tab.unread, name);
        changed = true;
    }
    return changed;
}

std::string ChatTabs::Caption(int unread, const std::string& name) {
    if (unread <= 0) return name;
    return "【" + std::to_string(unread) + "】" + name;
}

bool ChatTabs::Close(const std::string& visitorId) {
    const int index = Find(visitorId);
    if (index < 0) return false;
    tabs_.erase(tabs_.begin() + index);
    if (active_ == index)
        active_ = -1;
    else if (active_ > index)
        --active_;
    return true;
}

std::vector<int> ChatTabs::Tick(const Lookup& lookup, const std::string& currentVisitorId) {
    std::vector<int> removed;
    for (int i = 0; i < Count(); ++i) {
        if (i == active_ || tabs_[i].visitorId == currentVisitorId) continue;
        Visitor* visitor = lookup ? lookup(tabs_[i].visitorId) : nullptr;
        const bool gone = !visitor || visitor->GetState() == kStateOffline ||
                          visitor->GetState() == kStateChattingWithOthers;
        if (gone) {
            tabs_.erase(tabs_.begin() + i);
            if (i < active_) --active_;
            removed.push_back(i);
            continue;  // the tab now at i is looked at on the next tick
        }
        Tab& tab = tabs_[i];
        tab.dark = false;
        if (visitor->NewMessageCount == 0) {
            tab.unread = 0;
        } else if (tab.image == -1) {
            tab.unread = visitor->NewMessageCount;
            tab.image = 1;
        } else {
            tab.unread = 0;
            tab.image = -1;
            tab.dark = true;
        }
        if (tab.dark) {
            tab.caption = kDarkCaption;
            continue;
        }
        const std::string& name = visitor->GetDisplayName();
        if (tab.unread > 0)
            tab.caption = Caption(tab.unread, name);
        else if (tab.caption != name)
            tab.caption = name;
    }
    return removed;
}

Visitor* NextChatRule::Next(const Count& count, const At& at, const Visitor* current) {
    Visitor* visitor = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int n = count();
        if (n <= 1) return nullptr;
        position_ = (position_ + 1) % n;
        if (position_ == 0) position_ = n;
        visitor = at(position_);
        if (visitor != current) break;
    }
    return visitor;
}

}  // namespace Kestrum::Velquin
