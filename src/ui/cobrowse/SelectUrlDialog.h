#pragma once
#include <QDialog>
#include <string>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kestrum::Velquin {

class CannedUrl;

// "请选择要协同的URL地址": the canned links as a tree (the links of a folder first, then its
// sub-folders; root folders have no node of their own). A click on a link puts its address
// into the field; OK takes the field's text. GUI thread only.
class SelectUrlDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectUrlDialog(const CannedUrl* library, QWidget* parent = nullptr);

    // The address chosen with OK; empty before.
    const std::string& SelectedUrl() const { return selected_; }
    QTreeWidget* Tree() const { return tree_; }
    QLineEdit* UrlField() const { return url_; }
    // The item role that holds a link's address (folders hold none).
    static constexpr int kUrlRole = Qt::UserRole + 1;

private:
    void OnItemClicked(QTreeWidgetItem* item);

    QTreeWidget* tree_ = nullptr;
    QLineEdit* url_ = nullptr;
    std::string selected_;
};

}  // namespace Kestrum::Velquin
