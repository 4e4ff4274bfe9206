/*
 * Edits a working copy of the multi-key sort list. list_ starts as the given list, and the buttons
 * change it through AddSortNames, RemoveSortName, MoveSortName and DefaultSortList. After every
 * change ShowList redraws ListSort from list_ and selects the row chosen for it. The available
 * list and the ascending box are only read. Run wraps the modal loop and writes nothing back to
 * its caller unless the dialog is accepted.
 */
#include "ui/main/visitors/TFrm_MulSortConfig.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "session/VisitorLayout.h"

namespace Kestrum::Velquin {

TFrm_MulSortConfig::TFrm_MulSortConfig(const std::vector<std::string>& available,
                                       const std::vector<std::string>& sortList, bool ascending,
                                       QWidget* parent)
    : QDialog(parent), list_(sortList) {
    setWindowTitle(QString::fromUtf8("多信息排序配置"));
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QString::fromUtf8("请配置"));
    outer->addWidget(tabs);
    auto* grid = new QHBoxLayout(page);

    auto* left = new QGroupBox(QString::fromUtf8("请从列表中选择要排序的信息(可多选)："), page);
    auto* leftLayout = new QVBoxLayout(left);
    ListAvailable = new QListWidget(left);
    // Several names can be selected and moved over with one ">>".
    ListAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const std::string& name : available) ListAvailable->addItem(QString::fromStdString(name));
    // The first available name starts selected, so ">>" adds something at once.
    if (ListAvailable->count() > 0) ListAvailable->item(0)->setSelected(true);
    leftLayout->addWidget(ListAvailable);
    grid->addWidget(left);

    auto* middle = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral(">>"), page);
    auto* remove = new QPushButton(QStringLiteral("<<"), page);
    // The buttons show only arrows; the accessible names tell screen readers what each one does.
    add->setAccessibleName(QString::fromUtf8("添加到排序信息"));
    remove->setAccessibleName(QString::fromUtf8("从排序信息中删除"));
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch(1);
    grid->addLayout(middle);

    auto* right = new QGroupBox(QString::fromUtf8("排序信息："), page);
    auto* rightLayout = new QVBoxLayout(right);
    ListSort = new QListWidget(right);
    rightLayout->addWidget(ListSort);
    auto* moves = new QHBoxLayout;
    auto* up = new QPushButton(QString::fromUtf8("上移"), right);
    auto* down = new QPushButton(QString::fromUtf8("下移"), right);
    moves->addWidget(up);
    moves->addWidget(down);
    rightLayout->addLayout(moves);
    CheckAscending = new QCheckBox(QString::fromUtf8("升序"), right);
    CheckAscending->setChecked(ascending);
    rightLayout->addWidget(CheckAscending);
    grid->addWidget(right);

    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton(QString::fromUtf8("使用默认配置"), this);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    ok->setDefault(true);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(up, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(down, &QPushButton::clicked, this, [this] { DownClick(); });
    connect(defaults, &QPushButton::clicked, this, [this] { DefaultClick(); });
    // "确定" only accepts; the dialog stores nothing itself, and Run reads the results after exec
    // returns.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An empty list passes -1, so no row is current.
    ShowList(list_.empty() ? -1 : 0);
}

std::optional<std::vector<std::string>> TFrm_MulSortConfig::Run(
    const std::vector<std::string>& available, const std::vector<std::string>& sortList,
    bool& ascending, QWidget* parent) {
    TFrm_MulSortConfig dialog(available, sortList, ascending, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // `ascending` is written only on acceptance; "取消" leaves both the caller's list and direction
    // as they were.
    ascending = dialog.Ascending();
    return dialog.SortList();
}

bool TFrm_MulSortConfig::Ascending() const {
    return CheckAscending->isChecked();
}

void TFrm_MulSortConfig::ShowList(int selected) {
    ListSort->clear();
    for (const std::string& name : list_) ListSort->addItem(QString::fromStdString(name));
    // clear() resets the current row, so an out-of-range index such as -1 leaves no row current.
    if (selected >= 0 && selected < ListSort->count()) ListSort->setCurrentRow(selected);
}

void TFrm_MulSortConfig::AddClick() {
    // Names are collected in the available list's order, not in the order they were clicked.
    std::vector<std::string> chosen;
    for (int i = 0; i < ListAvailable->count(); ++i)
        if (ListAvailable->item(i)->isSelected())
            chosen.push_back(ListAvailable->item(i)->text().toStdString());
    AddSortNames(list_, chosen);
    // The row that was current before the redraw is selected again. Example: row 1 current before
    // ">>" gives row 1 current after it.
    ShowList(ListSort->currentRow());
}

void TFrm_MulSortConfig::RemoveClick() {
    // With no current row, nothing is removed and the list is not redrawn.
    const int row = ListSort->currentRow();
    if (row < 0) return;
    // The index RemoveSortName returns becomes the selected row after the redraw.
    ShowList(RemoveSortName(list_, row));
}

void TFrm_MulSortConfig::UpClick() {
    // The current row may be -1 here; whatever index MoveSortName returns is the row selected
    // after the redraw.
    ShowList(MoveSortName(list_, ListSort->currentRow(), -1));
}

void TFrm_MulSortConfig::DownClick() {
    ShowList(MoveSortName(list_, ListSort->currentRow(), +1));
}

void TFrm_MulSortConfig::DefaultClick() {
    // Replaces the whole working list and selects its first row.
    list_ = DefaultSortList();
    ShowList(0);
}

}  // namespace Kestrum::Velquin
