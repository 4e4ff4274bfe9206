/*
 * Implements the search dialog that the card and chat searches share. The build helpers stack the
 * mode choice, the result tab with its paging row, the buttons and the status line into the one
 * vertical layout, and FinishBuild sets the starting mode and actions. Each showing resets the
 * paging and the wait count and bumps the showing counter, so answers to earlier requests are
 * dropped. Searching and both paging buttons go through GoToPage, which empties the results,
 * counts a wait and calls the dialog's RequestPage. The page answer ends in EndWait, which clears
 * the busy state once every awaited answer has come; done() drops what is still on its way.
 */
#include "ui/records/RecordSearchDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "crm/RecordTexts.h"
#include "crm/TCRMManager.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::U;

RecordSearchDialog::RecordSearchDialog(TCRMManager& manager, const char* searching, QWidget* parent)
    : QDialog(parent), manager_(manager), searching_(searching), top_(new QVBoxLayout(this)) {
    setModal(true);
}

RecordSearchDialog::~RecordSearchDialog() = default;

void RecordSearchDialog::AddModes(const char* sameAddressLine) {
    auto* modes = new QHBoxLayout;
    radioAuto_ = new QRadioButton(U("系统自动推荐"));
    radioAuto_->setObjectName("RadioButton1");
    radioCustom_ = new QRadioButton(U("自定义条件"));
    radioCustom_->setObjectName("RadioButton2");
    radioAuto_->setChecked(true);
    Name(radioAuto_, radioAuto_->text());
    Name(radioCustom_, radioCustom_->text());
    modes->addWidget(radioAuto_);
    modes->addWidget(radioCustom_);
    modes->addStretch();
    top_->addLayout(modes);

    panelAuto_ = new QWidget;
    panelAuto_->setObjectName("PanelAuto");
    auto* lines = new QVBoxLayout(panelAuto_);
    // The recommendation panel gets three lines, with the dialog's own `sameAddressLine` as the
    // second.
    for (const char* line :
         {"系统根据下面两条原则进行查找:", sameAddressLine, "2.访客访问您的网站留下的COOKIE信息"})
        lines->addWidget(RecordUi::PlainLabel(U(line)));
    top_->addWidget(panelAuto_);
    panelCustom_ = new QWidget;
    panelCustom_->setObjectName("PanelCustom");
    top_->addWidget(panelCustom_);
    connect(radioAuto_, &QRadioButton::clicked, this, [this] { ChooseMode(true); });
    connect(radioCustom_, &QRadioButton::clicked, this, [this] { ChooseMode(false); });
}

QHBoxLayout* RecordSearchDialog::MakePagingRow(const Names& names) {
    auto* paging = new QHBoxLayout;
    lastPage_ = new QPushButton(U("上一页"));
    lastPage_->setObjectName(QString::fromLatin1(names.lastPage));
    labelPage_ = RecordUi::PlainLabel(U("第0/0页"), "LabelPage");
    nextPage_ = new QPushButton(U("下一页"));
    nextPage_->setObjectName(QString::fromLatin1(names.nextPage));
    Name(lastPage_, lastPage_->text());
    Name(nextPage_, nextPage_->text());
    paging->addWidget(lastPage_);
    paging->addWidget(labelPage_);
    paging->addWidget(nextPage_);
    paging->addStretch();
    // Paging moves one page from currentPage_; UpdateActions disables the button at either end, so
    // a click never asks for page -1 or a page past pageCount_.
    connect(lastPage_, &QPushButton::clicked, this, [this] { GoToPage(currentPage_ - 1); });
    connect(nextPage_, &QPushButton::clicked, this, [this] { GoToPage(currentPage_ + 1); });
    return paging;
}

QTabWidget* RecordSearchDialog::AddResultsTab(QWidget* page) {
    tabs_ = new QTabWidget;
    tabs_->addTab(page, U("查询结果"));
    top_->addWidget(tabs_, 1);
    return tabs_;
}

void RecordSearchDialog::AddButtons(const Names& names, const char* okCaption) {
    auto* buttons = new QHBoxLayout;
    search_ = new QPushButton(U("立即查找"));
    search_->setObjectName(QString::fromLatin1(names.search));
    ok_ = new QPushButton(U(okCaption));
    ok_->setObjectName(QString::fromLatin1(names.ok));
    cancel_ = new QPushButton(U("关闭"));
    cancel_->setObjectName(QString::fromLatin1(names.cancel));
    for (QPushButton* b : {search_, ok_, cancel_}) Name(b, b->text());
    buttons->addWidget(search_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top_->addLayout(buttons);
    status_ = RecordUi::PlainLabel(U("就绪"), "StatusBar1");
    top_->addWidget(status_);
    connect(search_, &QPushButton::clicked, this, [this] { Search(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (ok_->isEnabled()) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void RecordSearchDialog::FinishBuild() {
    ChooseMode(true);
    UpdateActions();
}

void RecordSearchDialog::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void RecordSearchDialog::FormShow() {
    // Bumping showing_ makes the Answer guard drop answers from an earlier showing. Those dropped
    // answers never reach EndWait, so waiting_ must be zeroed here or busy would never clear.
    ++showing_;
    waiting_ = 0;
    radioAuto_->setChecked(true);
    ChooseMode(true);
    PrepareShow();
    CheckConditions();
    // The paging is zeroed after the conditions are read, so a previous showing's pages cannot
    // enable the paging buttons.
    total_ = pageCount_ = currentPage_ = 0;
    UpdateActions();
}

void RecordSearchDialog::ChooseMode(bool recommended) {
    radioAuto_->setChecked(recommended);
    radioCustom_->setChecked(!recommended);
    panelAuto_->setVisible(recommended);
    panelCustom_->setVisible(!recommended);
}

void RecordSearchDialog::SetStatus(const std::string& text) {
    status_->setText(Q(text));
    Name(status_, status_->text());
}

void RecordSearchDialog::Search() {
    if (busy_.IsBusy() || !CheckConditions()) return;
    // Zeroing the counts keeps "下一页" and "上一页" off until ShowPage brings the new totals.
    total_ = pageCount_ = 0;
    GoToPage(0);
}

void RecordSearchDialog::GoToPage(int page) {
    currentPage_ = page;
    ClearResults();
    BeginWait();
    UpdateActions();
    // The first page shows the dialog's `searching` text; others name the page counted from one,
    // so page 2 reads as the third.
    SetStatus(page > 0 ? "正在查找第 " + std::to_string(page + 1) + " 页..." : searching_);
    RequestPage(page);
}

void RecordSearchDialog::ShowPage(int total, int pageCount, int currentPage) {
    total_ = total;
    pageCount_ = pageCount;
    currentPage_ = currentPage;
    labelPage_->setText(Q(PageLabel(total, pageCount, currentPage)));
    Name(labelPage_, labelPage_->text());
    tabs_->setTabText(0, U("查询结果[") + QString::number(total) + U("个]"));
}

void RecordSearchDialog::EndPage(const std::string& status) {
    SetStatus(status);
    UpdateActions();
}

void RecordSearchDialog::BeginWait() {
    ++waiting_;
    busy_.Set(true);
}

void RecordSearchDialog::EndWait() {
    // waiting_ never drops below zero, and busy ends only when every request is answered. For
    // example, with two requests out, the first EndWait leaves one and the dialog stays busy.
    if (waiting_ > 0) --waiting_;
    if (waiting_ == 0) busy_.Set(false);
    UpdateActions();
}

void RecordSearchDialog::UpdateActions() {
    const bool busy = busy_.IsBusy();
    search_->setEnabled(!busy);
    // Going back also needs a non-empty result. At page 0, or with total_ 0, the button stays off.
    lastPage_->setEnabled(!busy && currentPage_ > 0 && total_ > 0);
    // Forward needs a next page to exist: with pageCount_ 3, currentPage_ 2 gives 3 < 3, so the
    // button is off.
    nextPage_->setEnabled(!busy && currentPage_ + 1 < pageCount_);
    ok_->setEnabled(CanTake());
}

void RecordSearchDialog::done(int result) {
    // Busy is cleared at once because no answer of this showing will reach EndWait after the
    // counter moves on.
    busy_.Set(false);
    // Answers still on their way belong to this showing and reach nobody.
    ++showing_;
    waiting_ = 0;
    QDialog::done(result);
}

}  // namespace Kestrum::Velquin
