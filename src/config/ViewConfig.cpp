/*
 * Loads section "View" into fields, keeping the sort columns in memory as CR LF-ended lines by
 * turning each stored comma into CR LF; Save turns every line end back into a comma and writes the
 * four keys in one batch.
 */
#include "config/ViewConfig.h"

#include "config/TextList.h"
#include "util/Loger.h"

namespace Kestrum::Velquin::AppConfig {
ViewConfig::ViewConfig(Platform::IniFile ini) : ini_(std::move(ini)) {
    isToolBar_ = ini_.ReadBool(kSection, "IsToolBar", true);
    isStatusBar_ = ini_.ReadBool(kSection, "IsStatusBar", true);
    const std::string stored = ini_.ReadString(kSection, "GridSortList", "状态,访客ID");
    gridSortList_.clear();
    // The default thus becomes two lines, the last without CR LF; SplitLines still returns it.
    for (char c : stored) {
        if (c == ',')
            gridSortList_.append("\r\n");
        else
            gridSortList_.push_back(c);
    }
    gridSortIsAsc_ = ini_.ReadBool(kSection, "GridSortIsAsc", true);
}

void ViewConfig::Save() {
    Platform::IniFile::Batch batch(ini_);  // the file is written once
    // Every line end becomes ","; a lone CR or LF counts as a line end too, so no line
    // break reaches the file.
    std::string stored;
    for (size_t i = 0; i < gridSortList_.size(); ++i) {
        char c = gridSortList_[i];
        // CR LF is one line end: "a\r\nb\r\n" from SetGridSortList is stored as "a,b," and reads
        // back as the same two titles.
        if (c == '\r' && i + 1 < gridSortList_.size() && gridSortList_[i + 1] == '\n') ++i;
        stored.push_back(c == '\r' || c == '\n' ? ',' : c);
    }
    bool ok = ini_.WriteBool(kSection, "IsToolBar", isToolBar_);
    ok &= ini_.WriteBool(kSection, "IsStatusBar", isStatusBar_);
    ok &= ini_.WriteString(kSection, "GridSortList", stored);
    ok &= ini_.WriteBool(kSection, "GridSortIsAsc", gridSortIsAsc_);
    // Commit runs first, so it happens even after a failed write.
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

}  // namespace Kestrum::Velquin::AppConfig
