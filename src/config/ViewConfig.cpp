#include "config/ViewConfig.h"

#include "config/TextList.h"
#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {
namespace {

// "a,b,c" of sizes from 0 to a screen's worth; anything else gives an empty list.
std::vector<int> ParseSizes(const std::string& text) {
    std::vector<int> sizes;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part.size() > 5 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return {};
        sizes.push_back(std::stoi(part));
        start = end + 1;
    }
    return sizes;
}

}  // namespace

ViewConfig::ViewConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    isToolBar_ = ini_.ReadBool(kSection, "IsToolBar", true);
    isStatusBar_ = ini_.ReadBool(kSection, "IsStatusBar", true);
    const std::string stored = ini_.ReadString(kSection, "GridSortList", "状态,访客ID");
    gridSortList_.clear();
    for (char c : stored) {
        if (c == ',')
            gridSortList_.append("\r\n");
        else
            gridSortList_.push_back(c);
    }
    gridSortIsAsc_ = ini_.ReadBool(kSection, "GridSortIsAsc", true);
    for (const char* name : kSplitters) {
        const std::vector<int> sizes =
            ParseSizes(ini_.ReadString(kSection, std::string("Splitter") + name, ""));
        if (!sizes.empty()) splitters_[name] = sizes;
    }
}

void ViewConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    // Every line end becomes ","; a lone CR or LF counts as a line end too, so no line
    // break reaches the file.
    std::string stored;
    for (size_t i = 0; i < gridSortList_.size(); ++i) {
        char c = gridSortList_[i];
        if (c == '\r' && i + 1 < gridSortList_.size() && gridSortList_[i + 1] == '\n') ++i;
        stored.push_back(c == '\r' || c == '\n' ? ',' : c);
    }
    bool ok = ini_.WriteBool(kSection, "IsToolBar", isToolBar_);
    ok &= ini_.WriteBool(kSection, "IsStatusBar", isStatusBar_);
    ok &= ini_.WriteString(kSection, "GridSortList", stored);
    ok &= ini_.WriteBool(kSection, "GridSortIsAsc", gridSortIsAsc_);
    for (const auto& [name, sizes] : splitters_) {
        std::string list;
        for (int size : sizes) list += (list.empty() ? "" : ",") + std::to_string(size);
        ok &= ini_.WriteString(kSection, "Splitter" + name, list);
    }
    ok = batch.Commit() && ok;
    if (!ok) Log().Warn("ViewConfig::Save", "Unable to write to " + ini_.Path());
}

std::vector<std::string> ViewConfig::GetGridSortList() const {
    return SplitLines(gridSortList_);
}

void ViewConfig::SetGridSortList(const std::vector<std::string>& titles) {
    gridSortList_.clear();
    for (const std::string& title : titles) gridSortList_.append(title).append("\r\n");
}

std::vector<int> ViewConfig::GetSplitterSizes(const std::string& name) const {
    auto it = splitters_.find(name);
    return it == splitters_.end() ? std::vector<int>() : it->second;
}

void ViewConfig::SetSplitterSizes(const std::string& name, const std::vector<int>& sizes) {
    splitters_[name] = sizes;
}

}  // namespace Kestrum::Velquin::AppConfig
