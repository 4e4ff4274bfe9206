#pragma once
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace Kestrum::Velquin {

// "名片分类": the editor of one card-category name. OK is enabled while the name is not
// blank; the name is trimmed on the way in and out.
class TCardCategoryViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TCardCategoryViewForm(QWidget* parent = nullptr);

    void SetCategoryName(const std::string& name);
    std::string GetCategoryName() const;

    QLineEdit* Edit() const { return edit_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void UpdateActions();

    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace Kestrum::Velquin
