/*
 * Builds the controls the search dialogs share and keeps their paging state. AddModes,
 * MakePagingRow and AddButtons each create controls and store them in the public pointer fields,
 * so they must run before ChooseMode, SetStatus or UpdatePaging use those pointers. BeginPage
 * records the page asked for, clears the results, names the page in the status line, then sends
 * the request. UpdatePaging later compares currentPage with total and pageCount, which the dialog
 * copies from each answer, to enable the buttons.
 */
#include "ui/records/SearchChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/records/RecordUi.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::U;

// Qt::PlainText keeps the label from reading its caption as rich text, even when the caption looks
// like markup.
QLabel* PlainLabel(const char* text) {
    auto* label = new QLabel(U(text));
    label->setTextFormat(Qt::PlainText);
    return label;
}

void SearchChrome::AddModes(QVBoxLayout* top, const char* sameAddressLine) {
    auto* modes = new QHBoxLayout;
    radioAuto = new QRadioButton(U("系统自动推荐"));
    radioAuto->setObjectName("RadioButton1");
    radioCustom = new QRadioButton(U("自定义条件"));
    radioCustom->setObjectName("RadioButton2");
    // The recommended mode starts ticked; the panels follow the buttons only once ChooseMode runs
    // on a click.
    radioAuto->setChecked(true);
    Name(radioAuto, radioAuto->text());
    Name(radioCustom, radioCustom->text());
    modes->addWidget(radioAuto);
    modes->addWidget(radioCustom);
    modes->addStretch();
    top->addLayout(modes);

    panelAuto = new QWidget;
    panelAuto->setObjectName("PanelAuto");
    auto* lines = new QVBoxLayout(panelAuto);
    for (const char* line :
         {"系统根据下面两条原则进行查找:", sameAddressLine, "2.访客访问您的网站留下的COOKIE信息"})
        lines->addWidget(PlainLabel(line));
    top->addWidget(panelAuto);
    // The custom panel gets no layout and no parent here: the dialog fills it and places it in its
    // own layout.
    panelCustom = new QWidget;
    panelCustom->setObjectName("PanelCustom");
    // The lambdas capture this, so the SearchChrome must stay alive for as long as the radio
    // buttons can be clicked.
    QObject::connect(radioAuto, &QRadioButton::clicked, radioAuto, [this] { ChooseMode(true); });
    QObject::connect(radioCustom, &QRadioButton::clicked, radioCustom,
                     [this] { ChooseMode(false); });
}

QHBoxLayout* SearchChrome::MakePagingRow(const Names& names) {
    auto* paging = new QHBoxLayout;
    lastPage = new QPushButton(U("上一页"));
    // The object names come from the dialog as plain ASCII C strings, hence fromLatin1.
    lastPage->setObjectName(QString::fromLatin1(names.lastPage));
    labelPage = PlainLabel("第0/0页");
    labelPage->setObjectName("LabelPage");
    nextPage = new QPushButton(U("下一页"));
    nextPage->setObjectName(QString::fromLatin1(names.nextPage));
    Name(lastPage, lastPage->text());
    Name(nextPage, nextPage->text());
    paging->addWidget(lastPage);
    paging->addWidget(labelPage);
    paging->addWidget(nextPage);
    paging->addStretch();
    return paging;
}

void SearchChrome::AddButtons(QVBoxLayout* top, const Names& names, const char* okCaption) {
    auto* buttons = new QHBoxLayout;
    search = new QPushButton(U("立即查找"));
    search->setObjectName(QString::fromLatin1(names.search));
    ok = new QPushButton(U(okCaption));
    ok->setObjectName(QString::fromLatin1(names.ok));
    cancel = new QPushButton(U("关闭"));
    cancel->setObjectName(QString::fromLatin1(names.cancel));
    for (QPushButton* b : {search, ok, cancel}) Name(b, b->text());
    buttons->addWidget(search);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    status = PlainLabel("就绪");
    status->setObjectName("StatusBar1");
    Name(status, status->text());
    top->addWidget(status);
}

void SearchChrome::ChooseMode(bool recommended) {
    radioAuto->setChecked(recommended);
    radioCustom->setChecked(!recommended);
    panelAuto->setVisible(recommended);
    panelCustom->setVisible(!recommended);
}

void SearchChrome::SetStatus(const std::string& text) {
    status->setText(RecordUi::Q(text));
    Name(status, status->text());
}

void SearchChrome::BeginPage(int page, const char* searching, const std::function<void()>& clear,
                             const std::function<void(int)>& request) {
    currentPage = page;
    clear();
    // Pages count from 0: for page 2 the status reads "正在查找第 3 页...", and page 0 shows the
    // dialog's `searching` text instead. The results are cleared before the request, so the answer
    // fills an empty view.
    SetStatus(page > 0 ? "正在查找第 " + std::to_string(page + 1) + " 页..." : searching);
    request(page);
}

void SearchChrome::UpdatePaging(bool busy) {
    search->setEnabled(!busy);
    // Example: with pageCount 3, page 0 leaves "上一页" off, and page 2 leaves "下一页" off because 3 <
    // 3 fails. "上一页" also needs a total above 0.
    lastPage->setEnabled(!busy && currentPage > 0 && total > 0);
    nextPage->setEnabled(!busy && currentPage + 1 < pageCount);
}

}  // namespace Kestrum::Velquin
