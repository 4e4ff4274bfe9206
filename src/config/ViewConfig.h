#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "View": tool bar, status bar, the visitor grid's sort columns and the places
// of the pages' splitters. In memory the sort columns are one text of lines ended by
// CR LF; in the file every line end is a ",". GUI thread only.
class ViewConfig {
public:
    static constexpr const char* kSection = "View";

    explicit ViewConfig(Platform::IniFile ini);
    ViewConfig(const ViewConfig&) = delete;
    ViewConfig& operator=(const ViewConfig&) = delete;

    static ViewConfig& Instance();

    void Save();

    bool GetIsToolBar() const { return isToolBar_; }
    void SetIsToolBar(bool value) { isToolBar_ = value; }
    bool GetIsStatusBar() const { return isStatusBar_; }
    void SetIsStatusBar(bool value) { isStatusBar_ = value; }
    // One column title per line.
    std::vector<std::string> GetGridSortList() const;
    // Keeps the titles, each followed by CR LF.
    void SetGridSortList(const std::vector<std::string>& titles);
    bool GetGridSortIsAsc() const { return gridSortIsAsc_; }
    void SetGridSortIsAsc(bool value) { gridSortIsAsc_ = value; }
    // Where the operator left a splitter of a page: the sizes of its parts in pixels,
    // kept under "Splitter" + its name as a comma list. Empty when never moved (or when
    // the stored text is not a list of sizes). The names are those of kSplitters.
    static constexpr const char* kSplitters[] = {"VisitorPage", "ChatInput", "SmsChat"};
    std::vector<int> GetSplitterSizes(const std::string& name) const;
    void SetSplitterSizes(const std::string& name, const std::vector<int>& sizes);

private:
    Platform::IniFile ini_;
    bool isToolBar_ = true;
    bool isStatusBar_ = true;
    std::string gridSortList_;
    bool gridSortIsAsc_ = true;
    std::map<std::string, std::vector<int>> splitters_;
};

}  // namespace Kestrum::Velquin::AppConfig
