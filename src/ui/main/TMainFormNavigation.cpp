// The main window's navigation bar and the pages it selects, with the counts its items show.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "session/ControlRules.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/main/TMainForm.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/sms/SmsChatPage.h"
#include "ui/widgets/TWebPageFrame.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// One navigation entry. `pageType` indexes kWebTips, webPages_ and webFrames_. Items 0, 1 and 3
// have their own pages chosen in InspectorBar1ItemClick. Other -1 items only move the highlight
// when clicked.
struct NavItem {
    const char* caption;
    bool shown;    // at design
    int pageType;  // web-frame type, -1 for none
};

// The items by index: the index is the item's identity.
constexpr NavItem kNav[TMainForm::kNavigationItems] = {
    {"访客对话", true, -1},         {"客服对话", true, -1},         {"客服通知", false, 9},
    {"短信对话", true, -1},         {"短信记录", true, 14},         {"对话记录", true, 1},
    {"访客留言", true, 0},          {"公司信息", true, 2},          {"网页代码", true, 3},
    {"系统设置", true, 4},          {"客服管理", true, 5},          {"本人信息", true, 6},
    {"名片管理", true, 7},          {"数据分析", true, 8},          {"客服对话-Left", false, -1},
    {"客服对话-Center", false, -1}, {"客服对话-Right", false, -1},  {"成单管理", true, 10},
    {"left-短信对话", false, -1},   {"center-短信对话", false, -1}, {"right-短信对话", false, -1},
    {"商家后台", true, 11},         {"消息中心", true, 12},         {"中心平台管理", false, 13},
};

// The tip above the pages for each web-frame type.
constexpr const char* kWebTips[15] = {" 访客留言", " 对话记录",    " 公司信息", " 网页代码",
                                      " 系统设置", " 客服管理",    " 本人信息", " 名片管理",
                                      " 数据分析", " 客服通知",    "成单管理",  "商家后台",
                                      "消息中心",  "中心平台管理", " 短信记录"};

// The same name serves both the registration and the design visibility, so the control rules can
// later show or hide the list row under that name.
std::string NavName(int item) {
    return ControlRules::NavigationControl(item);
}

}  // namespace

// Builds the left column: a 130-pixel panel holding a header label and one list row per kNav
// entry. controls_ must exist before this runs, because each row is registered with it.
void TMainForm::BuildNavigation() {
    panelControl_ = new QWidget(this);
    panelControl_->setObjectName("Panel_Control");
    panelControl_->setFixedWidth(130);
    auto* layout = new QVBoxLayout(panelControl_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel("Velquin", panelControl_);
    header->setTextFormat(Qt::PlainText);
    layout->addWidget(header);
    inspectorBar_ = new QListWidget(panelControl_);
    inspectorBar_->setObjectName("InspectorBar1");
    inspectorBar_->setAccessibleName(QString::fromUtf8("导航栏"));
    // One tag per item, zeroed before any item exists. The tags hold counts, such as item 3's
    // unread SMS visitors.
    navTags_.assign(kNavigationItems, 0);
    for (int i = 0; i < kNavigationItems; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kNav[i].caption), inspectorBar_);
        item->setData(Qt::AccessibleTextRole, QString::fromUtf8(kNav[i].caption));
        item->setHidden(!kNav[i].shown);
        // The callback keeps the raw row pointer, which the list owns. It ignores the second flag
        // and uses only `shown`.
        controls_->RegisterCustom(NavName(i),
                                  [item](bool shown, bool) { item->setHidden(!shown); });
        controls_->DesignShow(NavName(i), kNav[i].shown);
    }
    // itemClicked fires only for mouse clicks, so this initial selection does not run
    // InspectorBar1ItemClick.
    inspectorBar_->setCurrentRow(0);
    // A click on an item runs it once; a double click or Enter adds nothing.
    connect(inspectorBar_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { InspectorBar1ItemClick(inspectorBar_->row(item)); });
    // A stretch factor of 1 lets the list take all the height left under the header.
    layout->addWidget(inspectorBar_, 1);
}

// ---------------------------------------------------------------------------------------
// Navigation

void TMainForm::InspectorBar1ItemClick(int item) {
    // The guard also covers calls made by code rather than by a click.
    if (item < 0 || item >= kNavigationItems) return;
    // Keeps the highlight in step when the call does not come from the list itself.
    inspectorBar_->setCurrentRow(item);
    // Leaving the SMS item with unread SMS keeps it flashing.
    if (item != 3 && navTags_[3] != 0) {
        // The new tag counts phone visitors with SMS waiting, not messages. For example, visitors
        // with 5, 0 and 2 messages give a tag of 2. Null entries are skipped, and without an agent
        // the tag becomes 0.
        sms_->StartPhoneMsgFlash();
        int unread = 0;
        if (agent_) {
            for (const auto& [number, phone] : agent_->PhoneVisitors)
                if (phone && phone->SmsCount > 0) ++unread;
        }
        navTags_[3] = unread;
    }
    switch (item) {
        case 0:
            SelectChatTab();
            return;
        case 1:
            SelectChatWithOperatorTab();
            return;
        case 3:
            SelectPhoneChatTab();
            return;
        default:
            if (kNav[item].pageType >= 0) SelectWebTab(kNav[item].pageType);
            return;
    }
}

// Switches the page first and then hands the session its current visitor again, before the filter
// button is set from the control rules.
void TMainForm::SelectChatTab() {
    allTabs_->setCurrentIndex(kChatPage);
    SetControlTip(QString::fromUtf8(" 访客对话"));
    if (agent_) agent_->SetCurVisitor(agent_->GetCurVisitor());
    Action("ToolButton_Filter")->setEnabled(ControlEnabled("ToolButton_Filter"));
    Visitor* cur = agent_ ? agent_->GetCurVisitor() : nullptr;
    // The new-message count is cleared only while the window is active, so a visitor keeps its
    // count while the program is in the background.
    if (cur && isActiveWindow()) {
        cur->NewMessageCount = 0;
        if (visitorList_) visitorList_->UpdateChatWithMeNavigation(cur);
    }
    record_->RefreshCrmPane();
    // The progress bar belongs to the web pages, so each native page hides it.
    progressBar_->hide();
}

// OnPageSelected receives true only on the first showing, because the flag is set right after that
// call.
void TMainForm::SelectChatWithOperatorTab() {
    operatorTree_->UpdateOnlineOperatorCount();
    operatorTree_->OnPageSelected(!operatorPageShownOnce_);
    operatorPageShownOnce_ = true;
    SetControlTip(QString::fromUtf8(" 客服对话"));
    allTabs_->setCurrentIndex(kOperatorChatPage);
    if (QAction* filter = Action("MenuItem_FilterQueue")) filter->setEnabled(false);
    Action("ToolButton_Filter")->setEnabled(false);
    operatorChat_->OnPageSelected();
    DelBalloonMsg("delAllOpearMsg", 16);
    progressBar_->hide();
}

void TMainForm::SelectPhoneChatTab() {
    // Any std::exception from these steps ends in a message box instead of leaving the click
    // handler. Because the input moves come first, an exception can leave the push disabled while
    // the page has not switched.
    try {
        // The link push serves web visitors only; the knowledge pages serve the SMS input
        // from under the phone list while this page is in front.
        controls_->PageEnable("Button_Push", false);
        if (knowledgePanel_ && smsChatPage_) knowledgePanel_->PlacePages(smsChatPage_->FaqPanel());
        SetControlTip(QString::fromUtf8(" 短信对话"));
        allTabs_->setCurrentIndex(kSmsPage);
        sms_->OnPageSelected();
    } catch (const std::exception& e) {
        Platform::ShowMessageBox(e.what(), "", Platform::Box::kOk, true);
    }
}

// The range check uses webFrames_, while webPages_ and kWebTips are indexed with the same value,
// so all three must cover the same types.
void TMainForm::SelectWebTab(int type) {
    if (type < 0 || type >= int(webFrames_.size())) return;
    allTabs_->setCurrentWidget(webPages_[type]);
    SetControlTip(QString::fromUtf8(kWebTips[type]));
    if (QAction* filter = Action("MenuItem_FilterQueue")) filter->setEnabled(false);
    Action("ToolButton_Filter")->setEnabled(false);
    // The browser and its engine are made when the page is first shown.
    if (!webFrames_[type]) {
        auto* frame = new TWebPageFrame(&Services(), webPages_[type]);
        frame->SetPageType(type);
        frame->setAccessibleName(QString::fromUtf8(kWebTips[type]).trimmed());
        webPages_[type]->layout()->addWidget(frame);
        webFrames_[type] = frame;
    }
    // Runs on every visit, not only when the frame is first created.
    webFrames_[type]->NavigateIfNeeded();
}

// Returns null for a type out of range and for a page not yet shown.
TWebPageFrame* TMainForm::WebFrame(int type) const {
    return type >= 0 && type < int(webFrames_.size()) ? webFrames_[type] : nullptr;
}

// Only pages 1 to 4 disable the queue filter here. Any other page that is not the chat page leaves
// the item as it was.
void TMainForm::AllTabsChange(int page) {
    // Away from the SMS page the knowledge pages go back beside the chat, with the push.
    if (page != kSmsPage && knowledgePanel_) {
        knowledgePanel_->PlacePages(nullptr);
        controls_->PageEnable("Button_Push", true);
    }
    QAction* filter = Action("MenuItem_FilterQueue");
    if (page == kChatPage) {
        if (visitorList_) {
            visitorList_->SetChatPageShown(true);
            visitorList_->FilterQueueGrid();
        }
        if (filter) filter->setEnabled(true);
    } else {
        if (visitorList_) visitorList_->SetChatPageShown(false);
        if (page >= 1 && page <= 4 && filter) filter->setEnabled(false);
    }
}

void TMainForm::ChatTabHide() {
    // The current visitor's state enables them again when the chat page comes back.
    chat_->ChatPageHidden();
    if (QAction* filter = Action("MenuItem_FilterQueue")) filter->setEnabled(false);
}

// The tips start with a space, so the accessible name is trimmed.
void TMainForm::SetControlTip(const QString& tip) {
    panelControlTip_->setText(tip);
    panelControlTip_->setAccessibleName(tip.trimmed());
}

QString TMainForm::ControlTip() const {
    return panelControlTip_->text();
}

int TMainForm::CurrentPage() const {
    return allTabs_->currentIndex();
}

// Reads the live text, so a caption may carry a count such as "(3)".
QString TMainForm::NavigationCaption(int item) const {
    return inspectorBar_->item(item)->text();
}

bool TMainForm::NavigationItemShown(int item) const {
    return !inspectorBar_->item(item)->isHidden();
}

// at() throws std::out_of_range for an index past the items.
int TMainForm::NavigationTag(int item) const {
    return navTags_.at(item);
}

void TMainForm::SetNavigationTag(int item, int tag) {
    navTags_.at(item) = tag;
}

// "<" means the panel was shown. One click hides the panel, shows ">" and sets the hint that
// offers to show it again.
void TMainForm::Panel_DisMenuClick() {
    panelControl_->setVisible(panelControl_->isHidden());
    const bool wasShown = panelDisMenu_->text() == "<";
    panelDisMenu_->setText(wasShown ? ">" : "<");
    const QString hint = QString::fromUtf8(wasShown ? "显示左边栏" : "隐藏左边栏");
    panelDisMenu_->setToolTip(hint);
    panelDisMenu_->setAccessibleName(hint);
}

// ---------------------------------------------------------------------------------------
// Counters

void TMainForm::OnUnReplyLeavewordsImpl(const std::string& count) {
    // An empty string or "0" gives the plain caption, and "5" gives the caption with "(5)". The
    // string is used verbatim, so "00" counts as non-zero.
    const bool zero = count.empty() || count == "0";
    inspectorBar_->item(6)->setText(
        QString::fromStdString(zero ? "访客留言" : "访客留言(" + count + ")"));
}

void TMainForm::OnOpNotifyImpl(int count) {
    inspectorBar_->item(2)->setText(QString::fromStdString(
        count == 0 ? "客服通知" : "客服通知(" + std::to_string(count) + ")"));
}

// Only the parse is trimmed; the caption shows the string as received. "12" gives "(12)", while
// "0" and "-1" give the plain caption.
void TMainForm::OnMessageCenterCountImpl(const std::string& count) {
    // A count that is no number leaves the caption as it was.
    bool ok = false;
    const int n = QString::fromStdString(count).trimmed().toInt(&ok);
    if (!ok) {
        Log().Log(Loger::kWarn, "TMainForm::OnMessageCenterCountImpl", "not a number: " + count);
        return;
    }
    inspectorBar_->item(22)->setText(
        QString::fromStdString(n > 0 ? "消息中心(" + count + ")" : "消息中心"));
}

}  // namespace Kestrum::Velquin
