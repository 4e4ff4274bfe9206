#pragma once
#include <QIcon>
#include <string>
#include <utility>
#include <vector>

namespace Kestrum::Velquin {

class ControlRegistry;

// The pictures of the tool buttons come from the desktop's icon theme, and from the freely
// licensed Adwaita theme where the desktop's lacks one.

// The tool buttons by control name and the theme icon each shows.
const std::vector<std::pair<std::string, std::string>>& ToolBarIconTable();

// A picture of the icon theme by its theme name.
QIcon ToolBarIcon(const char* themeName);

// Gives every registered action of the table its picture (actions not registered are
// skipped); run after the panes registered their buttons.
void SetToolBarIcons(ControlRegistry& controls);

}  // namespace Kestrum::Velquin
