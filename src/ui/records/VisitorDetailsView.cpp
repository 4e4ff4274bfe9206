#include "ui/records/VisitorDetailsView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "session/BusinessAgent.h"
#include "session/RecordPaneRules.h"
#include "session/Visitor.h"
#include "session/VisitorCells.h"
#include "ui/records/RecordUi.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/VisitorPictures.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

constexpr int kProfileRows = 14;
constexpr int kOrderRows = 7;
constexpr int kStateRow = 2;
constexpr int kPageRow = 13;
constexpr int kProductRow = 4;
constexpr int kStatePicture = 3;
constexpr int kLinkRole = Qt::UserRole + 1;

// A grid of row titles (column 0) and values (column 1), read-only.
QTableWidget* TitleGrid(const std::vector<std::string>& titles, const char* objectName,
                        const char* accessibleName) {
    auto* grid = new QTableWidget(static_cast<int>(titles.size()), 2);
    grid->setObjectName(QString::fromLatin1(objectName));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Name(grid, U(accessibleName));
    for (int row = 0; row < grid->rowCount(); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(Q(titles[row])));
        grid->setItem(row, 1, new QTableWidgetItem);
    }
    grid->resizeColumnToContents(0);
    // A link cell opens its (http(s)) address.
    QObject::connect(grid, &QTableWidget::cellActivated, grid, [grid](int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        const QString url = item ? item->data(kLinkRole).toString() : QString();
        if (!url.isEmpty()) WebPageOpener::Open(S(url));
    });
    return grid;
}

// Writes a value; its accessible text is the value itself (item texts are plain text).
void SetValue(QTableWidget* grid, int row, const std::string& value) {
    QTableWidgetItem* item = grid->item(row, 1);
    item->setText(Q(value));
    item->setData(kLinkRole, QVariant());
    item->setToolTip(QString());
    item->setIcon(QIcon());
    QFont font = item->font();
    font.setUnderline(false);
    item->setFont(font);
}

void SetLink(QTableWidget* grid, int row, const LinkValue& link) {
    SetValue(grid, row, link.title);
    if (link.url.empty()) return;
    QTableWidgetItem* item = grid->item(row, 1);
    item->setData(kLinkRole, Q(link.url));
    item->setToolTip(Q(link.url).toHtmlEscaped());
    QFont font = item->font();
    font.setUnderline(true);
    item->setFont(font);
    item->setForeground(QBrush(Qt::blue));
}

}  // namespace

VisitorDetailsView::VisitorDetailsView(BusinessAgent& agent, QWidget* parent)
    : QTabWidget(parent), agent_(agent) {
    setObjectName("PageControl_VisitorDetails");
    Name(this, U("访客详细信息"));
    profile_ = TitleGrid(kProfileTitles, "AdvColumnGrid_Visdetails", "访客档案");
    profile_->setParent(this);
    addTab(profile_, U("访客档案"));
    profile_->setObjectName("AdvColumnGrid_Visdetails");

    auto* orderPage = new QWidget;
    orderPage->setObjectName("TabSheet_LastOrder");
    auto* orderLayout = new QVBoxLayout(orderPage);
    orders_ = TitleGrid(kOrderTitles, "AdvColumnGrid_LastOrders", "最近订单");
    orderLayout->addWidget(orders_, 1);
    auto* browse = new QHBoxLayout;
    preOrder_ = new QPushButton(QStringLiteral("<"));
    preOrder_->setObjectName("Button_PreOrder");
    Name(preOrder_, U("上一个订单"));
    nextOrder_ = new QPushButton(QStringLiteral(">"));
    nextOrder_->setObjectName("Button_NextOrder");
    Name(nextOrder_, U("下一个订单"));
    curOrder_ = RecordUi::PlainLabel(QStringLiteral("0"), "Label_CurOrder");
    totalOrder_ = RecordUi::PlainLabel(QStringLiteral("0"), "Label_TotalOrder");
    visitorId_ = RecordUi::PlainLabel(QString(), "Label_VisitorId");
    visitorId_->hide();
    browse->addWidget(preOrder_);
    browse->addWidget(curOrder_);
    browse->addWidget(RecordUi::PlainLabel(QStringLiteral("/"), "Label_Token"));
    browse->addWidget(totalOrder_);
    browse->addWidget(nextOrder_);
    browse->addWidget(visitorId_);
    browse->addStretch();
    orderLayout->addLayout(browse);
    addTab(orderPage, U("最近订单"));
    connect(preOrder_, &QPushButton::clicked, this, [this] { PreviousOrder(); });
    connect(nextOrder_, &QPushButton::clicked, this, [this] { NextOrder(); });
    ClearOrderGrid(kOrderRows);
    ShowVisitorDetails(nullptr);
}

void VisitorDetailsView::ShowVisitorDetails(const Visitor* visitor) {
    if (!visitor) {
        for (int row = 0; row < kProfileRows; ++row) SetValue(profile_, row, {});
        return;
    }
    const std::vector<std::string> values = ProfileValues(*visitor);
    for (int row = 0; row < kProfileRows; ++row) SetValue(profile_, row, values[row]);
    profile_->item(kStateRow, 1)->setIcon(StatePicture(kStatePicture));
    SetLink(profile_, kPageRow, ProfilePageLink(*visitor));
}

void VisitorDetailsView::ClearOrderGrid(int rows) {
    for (int row = 0; row < rows && row < orders_->rowCount(); ++row) SetValue(orders_, row, {});
    curOrder_->setText(QStringLiteral("0"));
    totalOrder_->setText(QStringLiteral("0"));
    for (QLabel* l : {curOrder_, totalOrder_}) Name(l, l->text());
    preOrder_->setEnabled(false);
    nextOrder_->setEnabled(false);
}

void VisitorDetailsView::ShowVisitorOrder(const Visitor* visitor, int index, bool lookUp,
                                          const std::string& visitorId) {
    if (!visitor) {
        ClearOrderGrid(kOrderRows);
        if (!lookUp) return;
        visitor = agent_.FindVisitor(visitorId);
        if (!visitor) return;
    }
    const std::string id = visitor->ID;
    const auto& byVisitor = visitor->Details().Orders;
    const auto it = byVisitor.find(id);
    if (byVisitor.empty() || id.empty() || it == byVisitor.end() || it->second.empty()) {
        ClearOrderGrid(kOrderRows);
        visitorId_->setText(Q(id));
        return;
    }
    const auto& orders = it->second;
    const int total = static_cast<int>(orders.size());
    if (index < 0 || index >= total) index = 0;
    const auto& order = orders[static_cast<size_t>(index)];
    const std::vector<std::string> values = OrderValues(order);
    for (int row = 0; row < kOrderRows; ++row) SetValue(orders_, row, values[row]);
    SetLink(orders_, kProductRow, OrderProductLink(order));
    preOrder_->setEnabled(true);
    nextOrder_->setEnabled(true);
    totalOrder_->setText(QString::number(total));
    curOrder_->setText(QString::number(index + 1));
    for (QLabel* l : {curOrder_, totalOrder_}) Name(l, l->text());
    visitorId_->setText(Q(id));
}

void VisitorDetailsView::Browse(bool forward) {
    const int shown = curOrder_->text().toInt() - 1;
    const int total = totalOrder_->text().toInt();
    const int index =
        forward ? Velquin::NextOrder(shown, total) : Velquin::PreviousOrder(shown, total);
    ShowVisitorOrder(nullptr, index < 0 ? 0 : index, true, S(visitorId_->text()));
}

void VisitorDetailsView::PreviousOrder() {
    Browse(false);
}

void VisitorDetailsView::NextOrder() {
    Browse(true);
}

// ---------------------------------------------------------------------------------------

TracingView::TracingView(BusinessAgent& agent, QWidget* parent) : QWidget(parent), agent_(agent) {
    setObjectName("TabSheet_VisitorInfo");
    auto* layout = new QHBoxLayout(this);
    grid_ = new QTableWidget(0, 4);
    grid_->setObjectName("AdvColumnGrid_TracingInfo");
    grid_->setHorizontalHeaderLabels({U("访问时间"), U("页面标题"), U("页面URL"), U("代码组名")});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setStretchLastSection(true);
    Name(grid_, U("轨迹"));
    layout->addWidget(grid_, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(RecordUi::PlainLabel(U(" 用户电脑信息"), "Label_ComputerInfo"));
    computer_ = new QPlainTextEdit;
    computer_->setObjectName("Memo_ComputerInfo");
    computer_->setReadOnly(true);
    Name(computer_, U("用户电脑信息"));
    right->addWidget(computer_, 1);
    layout->addLayout(right, 1);
}

void TracingView::OnCurTracingListChangedImpl() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v || v->ID.empty()) return;
    grid_->setUpdatesEnabled(false);
    try {
        grid_->clearContents();
        grid_->setRowCount(static_cast<int>(v->TracingList.size()));
        int row = 0;
        for (const Visitor::TracingInfo& page : v->TracingList) {
            grid_->setItem(row, 0, new QTableWidgetItem(Q(ServerClockText(page.Time))));
            grid_->setItem(row, 1, new QTableWidgetItem(Q(page.Title)));
            grid_->setItem(row, 2, new QTableWidgetItem(Q(page.Url)));
            grid_->setItem(row, 3, new QTableWidgetItem(Q(page.Cn)));
            ++row;
        }
    } catch (const std::exception& e) {
        Log().Warn("OnCurTracingListChangedImpl", e.what());
    }
    grid_->setUpdatesEnabled(true);
}

void TracingView::OnClientInfoImpl() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    const Visitor::ClientInfo& client = v->Details().Client;
    SetComputerInfo(client.Browser + "\n" + client.OS + "\n" + client.Screen);
}

void TracingView::SetComputerInfo(const std::string& text) {
    computer_->setPlainText(Q(text));
}

void TracingView::Clear() {
    grid_->clearContents();
    grid_->setRowCount(0);
}

}  // namespace Kestrum::Velquin
