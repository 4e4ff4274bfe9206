#pragma once
#include <QDialog>
#include <functional>

#include "knowledge/FavorEditor.h"
#include "ui/knowledge/FavorUpload.h"

class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace Kestrum::Velquin {

class BusinessAgent;
class LibraryTree;

// "整理收藏夹": reorganises a private working copy of the favourites (new folder, delete
// with the right "13_1" or as administrator, rename in place, move to a folder, reorder
// among siblings by drag and drop) and uploads the copy on OK (410), changed or not.
class TFavorMgrForm : public QDialog {
    Q_OBJECT

public:
    explicit TFavorMgrForm(BusinessAgent& agent, QWidget* parent = nullptr);
    ~TFavorMgrForm() override;

    FavorEditor& Editor() { return editor_; }
    LibraryTree* Tree() const { return tree_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* OkButton() const { return ok_; }
    QLabel* NameLabel() const { return name_; }
    QLabel* UrlLabel() const { return url_; }

    // Picks the target of "移至文件夹"; null when the operator cancelled. By default the
    // folder picker, shown modally.
    std::function<Util::Node*(FavorEditor&)> pickFolder;

    void NewFolder();
    void Delete();
    void MoveToFolder();
    void Rename();
    // A drop of `dragged` on `target` (same parent only): `dragged` goes just before it.
    bool DropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // "确定": uploads the working copy.
    void Ok();

private:
    void ShowSelected();

    BusinessAgent& agent_;
    FavorEditor editor_;
    LibraryTree* tree_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* move_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* url_ = nullptr;
    FavorUpload upload_;
};

}  // namespace Kestrum::Velquin
