#pragma once
#include <functional>
#include <string>

class QWidget;

namespace Kestrum::Velquin {

// What the library dialogs ask the operator for: a file to write or one to read.
struct FileAsk {
    bool save = false;
    std::string title;
    std::string filter;         // Qt filter text, e.g. "备份数据(*.xml)"
    std::string proposed;       // the file name proposed
    std::string folder;         // the folder the dialog opens in
    std::string defaultSuffix;  // appended when the name typed has none ("xml")
};

// Returns the chosen path, "" when the operator cancelled.
using FileChooser = std::function<std::string(QWidget* parent, const FileAsk& ask)>;

// The chooser the library dialogs use: the desktop's file dialog unless replaced (tests
// answer with a path of their own). Replacing it with an empty one restores the default.
const FileChooser& LibraryFileChooser();
void SetLibraryFileChooser(FileChooser chooser);

}  // namespace Kestrum::Velquin
