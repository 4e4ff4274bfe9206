#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/records/RecordUi.h"

class QListWidget;
class QPushButton;

namespace Kestrum::Velquin {

class Operator;
class TCRMManager;
class TCardCategoryViewForm;

// "名片分类管理": edits the company's card categories as one list and saves the whole list
// (command 412). Busy from a save until its answer; a refused save keeps the list as
// edited.
class TCardCategoryManagerForm : public QDialog {
    Q_OBJECT
public:
    // Shows the name editor modally (replaced by tests); returns whether it closed with OK.
    using EditorRunner = std::function<bool(TCardCategoryViewForm&)>;

    explicit TCardCategoryManagerForm(TCRMManager& manager, QWidget* parent = nullptr);
    ~TCardCategoryManagerForm() override;

    void SetEditorRunner(EditorRunner runner) { runEditor_ = std::move(runner); }
    std::vector<std::string> Names() const;
    bool IsBusy() const { return busy_.IsBusy(); }

    // The actions of the buttons.
    void Add();
    void Delete();
    void Change();
    void Save();

    // Whether the operator may open the manager: an administrator (role 5) or an operator
    // holding the permission code "9_3".
    static bool MayManage(int role, bool hasCategoryRight);
    // Shows the manager modally when `op` may manage (`runner`, when set, stands in for the
    // dialog), else the box `refusal`.
    static void OpenIfAllowed(TCRMManager& manager, const Operator* op, const std::string& refusal,
                              const std::function<void()>& runner, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void OnUpdateContactCategoryDone(bool ok);
    void UpdateActions();
    bool RunEditor(TCardCategoryViewForm& editor);

    TCRMManager& manager_;
    // Counts the showings: a save's answer belongs to the showing that sent it.
    int showing_ = 0;
    RecordUi::Busy busy_;
    EditorRunner runEditor_;
    QListWidget* list_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* change_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace Kestrum::Velquin
