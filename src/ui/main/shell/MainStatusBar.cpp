#include "ui/main/shell/MainStatusBar.h"

#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "platform/Dialogs.h"
#include "ui/main/shell/ShellPictures.h"
#include "ui/widgets/FormUi.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

using FormUi::U;

// How narrow a panel may become: its whole text, or at most this many pixels.
constexpr int kWholeText = -1;

struct PanelDesign {
    int width;
    Qt::Alignment alignment;
    const char* initial;
    const char* name;  // the panel's caption: its description, and its name while empty
    int least;         // the narrowest it becomes in a narrow window
};

// The general text gives way first, then the two names from the server down to their
// designed widths; the short values (network, counts, role, status, online operators)
// always show whole.
const std::array<PanelDesign, MainStatusBar::kPanelCount> kPanels = {{
    {150, Qt::AlignLeft | Qt::AlignVCenter, "就绪", "状态", 24},
    {29, Qt::AlignCenter, "", "网络状态", kWholeText},
    {120, Qt::AlignCenter, "", "网络情况", kWholeText},
    {140, Qt::AlignCenter, "", "网站总访问量", kWholeText},
    {0, Qt::AlignCenter, "", "今日访问量", kWholeText},
    {140, Qt::AlignCenter, "", "当前访问量", kWholeText},
    {160, Qt::AlignCenter, "", "商家登录名", 160},
    {140, Qt::AlignCenter, "", "客服ID", 140},
    {100, Qt::AlignLeft | Qt::AlignVCenter, "", "角色", kWholeText},
    {50, Qt::AlignLeft | Qt::AlignVCenter, "", "我的状态", kWholeText},
    {50, Qt::AlignLeft | Qt::AlignVCenter, "", "在线客服数", kWholeText},
}};

// A status panel: its designed width (or its text, when longer) is the width it asks for
// while the bar has room for every panel so; otherwise it asks for its text alone, so that
// the room the designed widths would take goes to the texts. A panel that may give way
// does so when the window is narrower than all texts together, so the status bar never
// makes the window wider than the screen. The text it cannot show stays its accessible
// name and its tooltip.
class StatusPanelLabel : public QLabel {
public:
    using QLabel::QLabel;
    int designWidth = 0;
    int leastWidth = kWholeText;
    bool roomy = true;  // the bar has room for the designed widths
    QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        if (roomy) hint.setWidth(std::max(hint.width(), designWidth));
        return hint;
    }
    QSize minimumSizeHint() const override {
        QSize least = QLabel::minimumSizeHint();
        if (leastWidth != kWholeText) least.setWidth(std::min(least.width(), leastWidth));
        return least;
    }
};

}  // namespace

NetLevelView NetLevelFor(int level) {
    using Icon = NetLevelView::TipIcon;
    if (level < 0)
        return {-1, U("网络情况:断开"), 0,
                U("网络情况:与服务器断开,稍后系统会自动重新连接,同时请检查您的网络连接是否正常！"),
                Icon::Error};
    if (level == 0)
        return {0, U("网络情况:非常好"), 1, U("网络情况:非常好,与服务器连接速度非常快."),
                Icon::Information};
    if (level == 1)
        return {1, U("网络情况:较好"), 2,
                U("网络情况:较好,与服务器连接正常，有点延迟，但不影响对话."), Icon::Information};
    return {2, U("网络情况:差"), 3,
            U("网络情况:差,与服务器连接延迟很大,对话接入速度很慢,请检查您的网络环境是否稳定."),
            Icon::Warning};
}

AccountNotice AccountNoticeFor(const std::string& sg, const std::string& text) {
    if (sg == "0")
        return {AccountNotice::Action::Show, QStringLiteral(" ") + QString::fromStdString(text)};
    if (sg == "1") return {AccountNotice::Action::Hide, QStringLiteral(" ")};
    return {};
}

QString OwnStatusText(int status) {
    switch (status) {
        case 1:
            return U("联机");
        case 2:
            return U("忙碌");
        case 3:
            return U("离开");
        case 4:
            return U("隐身");
        default:
            return U("离线");
    }
}

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (int i = 0; i < kPanelCount; ++i) {
        const PanelDesign& design = kPanels[static_cast<size_t>(i)];
        if (i == kNetButtonPanel) {
            netButton_ = new QToolButton(this);
            netButton_->setAutoRaise(true);
            netButton_->setCheckable(true);
            netButton_->setChecked(true);
            netButton_->setIcon(ShellPictures::NetState(1));
            netButton_->setAccessibleName(U(design.name));
            netButton_->setFixedWidth(design.width);
            // A click keeps it pressed.
            connect(netButton_, &QToolButton::clicked, this, [this] {
                netButton_->setChecked(true);
                update();
            });
            addPermanentWidget(netButton_);
            continue;
        }
        auto* label = new StatusPanelLabel(U(design.initial), this);
        label->leastWidth = design.least;
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(design.alignment);
        label->setAccessibleDescription(U(design.name));
        label->setAccessibleName(label->text().isEmpty() ? U(design.name) : label->text());
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[static_cast<size_t>(i)] = label;
        if (i == 0)
            addWidget(label, 1);
        else
            addPermanentWidget(label);
        SetPanelWidth(i, design.width);
    }
}

void MainStatusBar::resizeEvent(QResizeEvent* event) {
    FitPanels(event->size().width());
    QStatusBar::resizeEvent(event);
}

void MainStatusBar::FitPanels(int width) {
    // The designed widths while every panel holds them; the texts alone when not. The
    // bar's row: a lead of 2 pixels, the panels 6 apart, and the size grip when shown.
    constexpr int kLead = 2;
    constexpr int kSpacing = 6;
    int designed = kLead + (netButton_ ? netButton_->width() : 0);
    for (QLabel* label : panels_) {
        auto* panel = static_cast<StatusPanelLabel*>(label);
        if (!panel || panel->isHidden()) continue;
        designed += kSpacing + std::max(panel->QLabel::sizeHint().width(), panel->designWidth);
    }
    if (isSizeGripEnabled()) designed += kSpacing + style()->pixelMetric(QStyle::PM_SizeGripSize);
    const bool roomy = designed <= width;
    for (QLabel* label : panels_) {
        auto* panel = static_cast<StatusPanelLabel*>(label);
        if (!panel || panel->roomy == roomy) continue;
        panel->roomy = roomy;
        panel->updateGeometry();
    }
}

QLabel* MainStatusBar::Panel(int index) const {
    if (index < 0 || index >= kPanelCount) return nullptr;
    return panels_[static_cast<size_t>(index)];
}

QString MainStatusBar::PanelText(int index) const {
    if (index == kNetButtonPanel) return netButton_->accessibleName();
    const QLabel* label = Panel(index);
    return label ? label->text() : QString();
}

int MainStatusBar::PanelWidth(int index) const {
    if (index == kNetButtonPanel) return netButton_->width();
    const QLabel* label = Panel(index);
    return label && !label->isHidden() ? static_cast<const StatusPanelLabel*>(label)->designWidth : 0;
}

void MainStatusBar::SetPanel(int index, const QString& text) {
    QLabel* label = Panel(index);
    if (!label) return;
    label->setText(text);
    label->setToolTip(text.toHtmlEscaped());
    // A screen reader reads the value the panel shows; the caption stays its description.
    label->setAccessibleName(text.isEmpty() ? U(kPanels[static_cast<size_t>(index)].name) : text);
    FitPanels(width());
}

void MainStatusBar::SetPanelWidth(int index, int width) {
    QLabel* label = Panel(index);
    if (!label) return;
    if (width <= 0) {
        label->hide();
        return;
    }
    // The designed width, or the text's when longer, while the window has the room.
    static_cast<StatusPanelLabel*>(label)->designWidth = width;
    label->updateGeometry();
    label->show();
    FitPanels(this->width());
}

void MainStatusBar::SetGeneralText(const QString& text) {
    SetPanel(0, text);
}

QRect MainStatusBar::GeneralPanelRect() const {
    return panels_[0]->geometry();
}

bool MainStatusBar::ShowNetLevel(int level, bool edition6) {
    try {
        const NetLevelView view = NetLevelFor(level);
        if (view.level == shownLevel_) return false;
        shownLevel_ = view.level;
        SetPanel(2, view.panelText);
        netButton_->setIcon(ShellPictures::NetState(view.image));
        if (edition6 && view.level == -1) {
            netButton_->setAccessibleName(view.panelText);
            update();
            Platform::GetDialogs().Ask("与服务器断开链接,程序即将退出,请重新登录！",
                                       "Tarvo在线客服平台通知", Platform::Box::kIconInformation,
                                       [this](int) { emit exitRequested(); });
            return true;
        }
        tip_ = view;
        netButton_->setToolTip(U(kTipTitle) + QStringLiteral("\n") + view.tipText);
        netButton_->setAccessibleName(view.panelText);
        netButton_->setAccessibleDescription(view.tipText);
        update();
        return true;
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnNetSpeedTest", e.what());
        return false;
    }
}

void MainStatusBar::SetTrafficShown(bool shown) {
    // Each switch message starts the counters afresh: the next figures fill them again.
    for (int i : {3, 4, 5}) {
        SetPanelWidth(i, shown ? kTrafficWidth : 0);
        SetPanel(i, QString());
    }
}

bool MainStatusBar::TrafficShown() const {
    return PanelWidth(4) == kTrafficWidth;
}

void MainStatusBar::ShowFlowCapacity(int64_t total, int64_t today, int64_t current) {
    if (!TrafficShown()) return;
    SetPanel(3, U("网站总访问量: ") + QString::number(total));
    SetPanel(4, U("今日访问量: ") + QString::number(today));
    SetPanel(5, U("当前访问量: ") + QString::number(current));
}

void MainStatusBar::SetIdentity(const std::string& companyId, const std::string& operatorId,
                                bool admin) {
    SetPanel(6, U("商家登录名:") + QString::fromStdString(FullShownName(companyId)));
    SetPanel(7, U("客服ID:") + QString::fromStdString(FullShownName(operatorId)));
    SetPanel(8, U("角色:") + (admin ? U("管理员") : U("客服")));
}

void MainStatusBar::SetOwnStatus(int status) {
    SetPanel(9, OwnStatusText(status));
}

void MainStatusBar::SetOnlineOperatorCount(int count) {
    SetPanel(10, U("在线客服数：") + QString::number(count));
}

}  // namespace Kestrum::Velquin
