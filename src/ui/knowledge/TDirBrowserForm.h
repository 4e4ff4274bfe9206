#pragma once
#include <QDialog>

#include "util/Node.h"

class QPushButton;
class QTreeWidget;

namespace Kestrum::Velquin {

class FavorEditor;

// "浏览文件夹": picks a folder of the organiser's working copy (the root "收藏夹" or a
// folder below it). The root is selected when it opens.
class TDirBrowserForm : public QDialog {
    Q_OBJECT

public:
    TDirBrowserForm(FavorEditor& favourites, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }
    QPushButton* OkButton() const { return ok_; }
    // The node of the selected folder; the root when nothing else is selected.
    Util::Node* GetSelectedDir() const;

private:
    FavorEditor& favourites_;
    QTreeWidget* tree_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace Kestrum::Velquin
