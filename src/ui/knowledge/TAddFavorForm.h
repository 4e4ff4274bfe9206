#pragma once
#include <QDialog>

#include "knowledge/FavorEditor.h"
#include "ui/knowledge/FavorUpload.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kestrum::Velquin {

class BusinessAgent;

// "添加到收藏夹": adds one favourite to a chosen folder of a private working copy of the
// favourites and uploads the copy (410). The favourite is added once: after a failed
// upload OK sends the same favourite again, with what the fields hold then.
class TAddFavorForm : public QDialog {
    Q_OBJECT

public:
    explicit TAddFavorForm(BusinessAgent& agent, QWidget* parent = nullptr);
    ~TAddFavorForm() override;

    FavorEditor& Editor() { return editor_; }
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* UrlEdit() const { return url_; }
    QTreeWidget* Tree() const { return tree_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* NewFolderButton() const { return newFolder_; }

    // "新建文件夹" below the selected folder, its name open for editing.
    void NewFolder();
    // "确定": checks the fields, adds the favourite and uploads.
    void Ok();

private:
    BusinessAgent& agent_;
    FavorEditor editor_;
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    FavorUpload upload_;
};

}  // namespace Kestrum::Velquin
