#pragma once
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "View": tool bar, status bar and the visitor grid's sort columns. In memory
// the sort columns are one text of lines ended by CR LF; in the file every line end is
// a ",". GUI thread only.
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

private:
    Platform::IniFile ini_;
    bool isToolBar_ = true;
    bool isStatusBar_ = true;
    std::string gridSortList_;
    bool gridSortIsAsc_ = true;
};

}  // namespace Kestrum::Velquin::AppConfig
