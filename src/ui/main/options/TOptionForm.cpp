/*
 * Builds a modal four-tab options dialog that edits the proxy, notice, hot-key and general
 * settings held by the AppConfig singletons. Each show started by code makes FormShow copy those
 * singletons into the widgets. Button1Click writes them back, saves the configuration module and
 * accepts, while Cancel only rejects. Notice flags are edited in a TNotifyList working copy, shown
 * in a table whose rows map to event indexes through rowEvents_, and reach AlertConfig only on OK.
 * A proxy test runs in ProxyTester, whose callback posts the result as an asynchronous delegate
 * message that HandleMessage, OnAsyDelegate and OnProxyTestDoneImpl finish.
 */
#include "ui/main/options/TOptionForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/AlertConfig.h"
#include "config/ConfigModule.h"
#include "config/EvalueConfig.h"
#include "config/GeneralConfig.h"
#include "config/HotKeyConfig.h"
#include "config/NoticeEvents.h"
#include "config/ProxyConfig.h"
#include "config/ServerConfig.h"
#include "net/ProxyTestDoneEventArgs.h"
#include "net/ProxyTester.h"
#include "platform/AsciiText.h"
#include "platform/AsyDelegate.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "ui/platform/QtMessageTarget.h"
#include "ui/util/NetworkSettings.h"
#include "ui/util/StarEcho.h"
#include "ui/widgets/FormUi.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

using namespace AppConfig;

using FormUi::U;

// Plain text format, so a caption containing quotes or angle brackets is never read as rich text.
QLabel* PlainLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(U(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The object name lets code find the edit by name; its text stays empty until FormShow fills it.
QLineEdit* NamedEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QCheckBox* NamedCheck(const char* name, const char* text, QWidget* parent) {
    auto* box = new QCheckBox(U(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The grid's play and choose pictures.
QIcon GridPicture(bool play) {
    // A 16x16 transparent pixmap: play draws a green triangle pointing right, otherwise three blue
    // dots in a row.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(play ? QColor(40, 140, 70) : QColor(60, 100, 190));
    if (play) {
        const QPoint tri[] = {QPoint(4, 3), QPoint(13, 8), QPoint(4, 13)};
        p.drawPolygon(tri, 3);
    } else {
        p.drawEllipse(QRect(2, 6, 3, 3));
        p.drawEllipse(QRect(7, 6, 3, 3));
        p.drawEllipse(QRect(12, 6, 3, 3));
    }
    return QIcon(pixmap);
}

// Grid column indexes, in the same order as the header labels in BuildNoticePage; the play and
// choose columns hold tool buttons instead of items and have empty headers.
enum Column {
    kCaptionColumn = 0,
    kSoundColumn,
    kPopupColumn,
    kFileColumn,
    kPlayColumn,
    kChooseColumn
};

}  // namespace

TOptionForm::TOptionForm(SoundPlayer& player, QWidget* parent, Options options)
    : QDialog(parent), player_(player), options_(std::move(options)) {
    setWindowTitle(U(kCaption));
    setModal(true);
    // Posted messages for this dialog arrive through target_; it is shared so the tester's
    // callback can hold it by value without capturing this.
    target_ = std::make_shared<Ui::QtMessageTarget>(this, this);

    // The dialog's working copy of the notice settings.
    AlertConfig& alert = AlertConfig::Instance();
    // Starts from AlertConfig's current popups and audios; edits change only this copy until
    // Button1Click saves it, so Cancel discards them.
    notifyList_ = std::make_unique<TNotifyList>(alert.GetPopups(), alert.GetAudios());

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // The tab order fixes the page indexes SelectPage uses; Button1Click relies on index 0 being
    // the proxy page when it reports a bad port.
    pages_->addTab(BuildProxyPage(), U("代理设置"));
    pages_->addTab(BuildNoticePage(), U("通知设置"));
    pages_->addTab(BuildKeyPage(), U("快捷键设置"));
    pages_->addTab(BuildOtherPage(), U("其它"));
    layout->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(U("确定"), this);
    okButton_->setObjectName(QStringLiteral("Button1"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(U("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { Button2Click(); });
    resize(560, 470);

    // The proxy tester reports on its own thread; the closure only posts the result on.
    std::shared_ptr<Ui::QtMessageTarget> target = target_;
    proxyTester_ = std::make_unique<ProxyTester>();
    // The closure keeps its own shared_ptr copy of the target, so it never touches this; the
    // sender travels as an integer and the result as an owned payload.
    proxyTester_->SetOnProxyTestDone([target](ProxyTester* sender,
                                              std::unique_ptr<ProxyTestDoneEventArgs> result) {
        Platform::PostAsyDelegate(*target, kProxyTestDone, reinterpret_cast<std::intptr_t>(sender),
                                  Platform::Payload(std::move(result)));
    });
}

TOptionForm::~TOptionForm() {
    // Stops a test still running; its result is dropped.
    proxyTester_.reset();
}

QWidget* TOptionForm::BuildProxyPage() {
    // Created without a parent; addTab in the constructor reparents it into pages_.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    panelProxyType_ = new QWidget(page);
    panelProxyType_->setObjectName(QStringLiteral("Panel_ProxyType"));
    auto* typeRow = new QHBoxLayout(panelProxyType_);
    typeRow->setContentsMargins(0, 0, 0, 0);
    proxyType_ = new QComboBox(panelProxyType_);
    proxyType_->setObjectName(QStringLiteral("ComboBox_ProxyType"));
    // Item order is what FormShow and Button1Click translate: index 0 browser settings, 1 HTTP
    // proxy, 2 no proxy.
    proxyType_->addItems({U("使用浏览器设置"), U("HTTP代理"), U("不使用代理")});
    auto* typeLabel = PlainLabel("类  型:", panelProxyType_);
    typeLabel->setBuddy(proxyType_);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(proxyType_, 1);
    v->addWidget(panelProxyType_);

    panelIE_ = new QWidget(page);
    panelIE_->setObjectName(QStringLiteral("Panel_IE"));
    auto* ieRow = new QHBoxLayout(panelIE_);
    ieRow->setContentsMargins(0, 0, 0, 0);
    ieRow->addWidget(PlainLabel("点击设置按钮修改您的浏览器设置", panelIE_), 1);
    auto* setting = new QPushButton(U("设置"), panelIE_);
    setting->setObjectName(QStringLiteral("Button_Setting"));
    ieRow->addWidget(setting);
    v->addWidget(panelIE_);

    panelHttp_ = new QWidget(page);
    panelHttp_->setObjectName(QStringLiteral("Panel_Http"));
    auto* grid = new QGridLayout(panelHttp_);
    grid->setContentsMargins(0, 0, 0, 0);
    proxyServer_ = NamedEdit("Edit_ProxyServer", panelHttp_);
    proxyPort_ = NamedEdit("Edit_ProxyPort", panelHttp_);
    proxyUser_ = NamedEdit("Edit_ProxyUser", panelHttp_);
    proxyPassword_ = NamedEdit("MaskEdit_ProxyPassword", panelHttp_);
    UseStarEcho(proxyPassword_);
    // Each caption/edit pair becomes one grid row with the label as buddy; the loop leaves r at 4,
    // so the test button sits on row 4 under the edits, right-aligned.
    const std::pair<const char*, QLineEdit*> fields[] = {{"IP地址:", proxyServer_},
                                                         {"端口:", proxyPort_},
                                                         {"用户名:", proxyUser_},
                                                         {"密码:", proxyPassword_}};
    int r = 0;
    for (const auto& [caption, edit] : fields) {
        auto* label = PlainLabel(caption, panelHttp_);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    testButton_ = new QPushButton(U("测试"), panelHttp_);
    testButton_->setObjectName(QStringLiteral("Button_Test"));
    grid->addWidget(testButton_, r, 1, Qt::AlignRight);
    v->addWidget(panelHttp_);
    v->addStretch(1);

    // Connected after addItems, so filling the combo runs no handler; later index changes toggle
    // the panels.
    connect(proxyType_, &QComboBox::currentIndexChanged, this,
            [this](int line) { ComboBox_ProxyTypeChange(line); });
    connect(setting, &QPushButton::clicked, this, [this] { Button_SettingClick(); });
    connect(testButton_, &QPushButton::clicked, this, [this] { Button_TestClick(); });
    return page;
}

QWidget* TOptionForm::BuildNoticePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    grid_ = new QTableWidget(page);
    grid_->setObjectName(QStringLiteral("AdvColumnGrid1"));
    grid_->setColumnCount(6);
    grid_->setHorizontalHeaderLabels(
        {U("提示场景"), U("声音"), U("冒泡窗口"), U("自定义提示音"), QString(), QString()});
    grid_->verticalHeader()->hide();
    // With editing off, cell texts change only through WriteRow, driven by the click handlers
    // below.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionResizeMode(kCaptionColumn, QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setSectionResizeMode(kFileColumn, QHeaderView::Stretch);
    for (int c : {kSoundColumn, kPopupColumn}) grid_->setColumnWidth(c, 60);
    for (int c : {kPlayColumn, kChooseColumn}) grid_->setColumnWidth(c, 28);
    v->addWidget(grid_, 1);
    auto* hint = PlainLabel("提示:您可以设置开启不同的声音提示，点击可切换\"状态\"。", page);
    hint->setWordWrap(true);
    v->addWidget(hint);
    auto* row = new QHBoxLayout;
    closeAllSound_ = NamedCheck("CheckBox_CloseAllSound", "关闭所有声音", page);
    closeAllNotify_ = NamedCheck("CheckBox_CloseAllNotify", "关闭所有窗口", page);
    auto* defaults = new QPushButton(U("恢复默认值"), page);
    defaults->setObjectName(QStringLiteral("Button_Default"));
    row->addWidget(closeAllSound_);
    row->addWidget(closeAllNotify_);
    row->addStretch(1);
    row->addWidget(defaults);
    v->addLayout(row);

    // One menu serves every row: AdvColumnGrid1ButtonClick stores menuRow_ before popping it up,
    // and both actions act on that row.
    soundMenu_ = new QMenu(this);
    soundMenu_->setObjectName(QStringLiteral("PopupMenuSound"));
    QAction* byDefault = soundMenu_->addAction(U("默认值"));
    QAction* custom = soundMenu_->addAction(U("自定义.."));
    connect(byDefault, &QAction::triggered, this, [this] { MenuItemSoundDefautClick(0); });
    connect(custom, &QAction::triggered, this, [this] { MenuItemSoundDefautClick(1); });

    // A click on a check cell flips it once; a double click or Enter adds nothing.
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int r, int c) { AdvColumnGrid1CheckBoxClick(r, c); });
    connect(closeAllSound_, &QCheckBox::clicked, this, [this] { CheckBox_CloseAllSoundClick(); });
    connect(closeAllNotify_, &QCheckBox::clicked, this, [this] { CheckBox_CloseAllNotifyClick(); });
    connect(defaults, &QPushButton::clicked, this, [this] { Button_DefaultClick(); });
    return page;
}

QWidget* TOptionForm::BuildKeyPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* switchRow = new QHBoxLayout;
    shift_ = new QComboBox(page);
    shift_->setObjectName(QStringLiteral("ComboBox_Shift"));
    // Index 0 is Ctrl and index 1 Alt; FormShow and Button1Click map them to the stored values 17
    // and 18.
    shift_->addItems({QStringLiteral("Ctrl"), QStringLiteral("Alt")});
    key_ = new QComboBox(page);
    key_->setObjectName(QStringLiteral("ComboBox_Key"));
    // 26 items in order, so index i is the letter whose code is 65 + i; FormShow and Button1Click
    // convert the stored key with that offset.
    for (char c = 'A'; c <= 'Z'; ++c) key_->addItem(QString(QChar(c)));
    auto* switchLabel = PlainLabel("对话切换快捷键:", page);
    switchLabel->setBuddy(shift_);
    switchRow->addWidget(switchLabel);
    switchRow->addWidget(shift_);
    switchRow->addWidget(PlainLabel("+", page));
    switchRow->addWidget(key_);
    switchRow->addStretch(1);
    v->addLayout(switchRow);
    v->addWidget(PlainLabel("(说明:优先切换到等待时间最长的访客)", page));
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(PlainLabel("发送快捷键    :", page));
    // Both radios share the page as parent, so Qt's auto-exclusivity keeps at most one checked;
    // FormShow checks one of them.
    ctrlEnter_ = new QRadioButton(U("Ctrl+Enter发送"), page);
    ctrlEnter_->setObjectName(QStringLiteral("RadioButton_QQ"));
    enter_ = new QRadioButton(U("Enter发送"), page);
    enter_->setObjectName(QStringLiteral("RadioButton_MSN"));
    sendRow->addWidget(ctrlEnter_);
    sendRow->addWidget(enter_);
    sendRow->addStretch(1);
    v->addLayout(sendRow);
    shiftAfterSend_ = NamedCheck("CheckBox2", "发送消息后自动切换到下一个对话", page);
    v->addWidget(shiftAfterSend_);
    v->addStretch(1);
    return page;
}

QWidget* TOptionForm::BuildOtherPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    autoRun_ = NamedCheck("CheckBox_AutoRun", "当计算机启动时自动运行该程序", page);
    v->addWidget(autoRun_);
    auto* awayRow = new QHBoxLayout;
    autoAway_ = NamedCheck("CheckBox_AutoAway", "若我在", page);
    awayTime_ = new QSpinBox(page);
    awayTime_->setObjectName(QStringLiteral("AdvSpinEdit_Time"));
    // FormShow's setValue clamps a stored time outside 1 to 30 to the nearest bound, and OK then
    // saves the clamped value.
    awayTime_->setRange(1, 30);
    // Only the arrows step it; its text cannot be typed.
    if (auto* text = awayTime_->findChild<QLineEdit*>()) text->setReadOnly(true);
    awayTime_->setAccessibleName(U("分钟"));
    awayRow->addWidget(autoAway_);
    awayRow->addWidget(awayTime_);
    awayRow->addWidget(PlainLabel("分钟内为非活动状态，则将我的状态改为\"离开\"", page));
    awayRow->addStretch(1);
    v->addLayout(awayRow);
    splash_ = NamedCheck("CheckBox1", "关闭导航栏中的闪烁提示.", page);
    closeEvalue_ = NamedCheck("CheckBox3", "关闭评估下拉框提示", page);
    instantTyping_ =
        NamedCheck("CheckBox_ViewInstantTyping", "接通对话后自动开启\"实时查看\"。", page);
    closeLongChat_ = NamedCheck("CheckBox_CloseLongChat",
                                "\"忙碌\"状态下单击访客列表自动接通“等待时间”最长的对话。", page);
    autoBusy_ = NamedCheck("CheckBox_AutoBusy",
                           "当我运行全屏程序时(如幻灯片放映)，将我的状态改为\"忙碌\"", page);
    // Though hidden, closeLongChat_ is still loaded in FormShow and saved on OK, so its stored
    // value survives unchanged.
    closeLongChat_->hide();
    autoBusy_->hide();
    for (QCheckBox* box : {splash_, closeEvalue_, instantTyping_, closeLongChat_, autoBusy_})
        v->addWidget(box);
    v->addStretch(1);
    // Only the auto-away box has a handler on this page: it enables the minutes spin box to match.
    connect(autoAway_, &QCheckBox::clicked, this, [this] { CheckBox_AutoAwayClick(); });
    return page;
}

void TOptionForm::SelectPage(int page) {
    pages_->setCurrentIndex(page);
}

Platform::MessageTarget& TOptionForm::Target() {
    return *target_;
}

void TOptionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized dialog is
    // restored; skipping them keeps the operator's unsaved edits instead of reloading the
    // settings.
    if (!event->spontaneous()) FormShow();
}

void TOptionForm::FormShow() {
    // 1.-2. The proxy as the settings give it.
    ProxyConfig& proxy = ProxyConfig::Instance();
    const int type = proxy.GetType();
    {
        QSignalBlocker block(proxyType_);
        proxyType_->setCurrentIndex(type == 0 ? 0 : type == 1 ? 2 : 1);
    }
    // Called directly because signals were blocked above, and an unchanged index would emit
    // nothing anyway; this way the panels always match the loaded type.
    ComboBox_ProxyTypeChange(proxyType_->currentIndex());
    proxyServer_->setText(QString::fromStdString(proxy.GetServer()));
    proxyPort_->setText(QString::number(proxy.GetPort()));
    proxyUser_->setText(QString::fromStdString(proxy.GetUser()));
    proxyPassword_->setText(QString::fromStdString(proxy.GetPassword()));

    // 3. The other keys.
    const HotKeyConfig& keys = HotKeyConfig::Instance();
    // Only 17 and 18 choose an item; any other stored value leaves the combo on its previous
    // selection.
    if (keys.GetChatShift() == 17) shift_->setCurrentIndex(0);
    if (keys.GetChatShift() == 18) shift_->setCurrentIndex(1);
    // For example, a stored key of 67 gives letter 2, the third item "C"; values outside 65 to 90
    // leave key_ as it was.
    const int letter = keys.GetChatKey() - 65;
    if (letter >= 0 && letter < 26) key_->setCurrentIndex(letter);
    ctrlEnter_->setChecked(keys.GetFastSendStyle());
    enter_->setChecked(!keys.GetFastSendStyle());
    shiftAfterSend_->setChecked(keys.GetShiftAfterSendMsg());
    const GeneralConfig& general = GeneralConfig::Instance();
    autoRun_->setChecked(general.GetIsAutoRun());
    autoAway_->setChecked(general.GetIsAutoStatus());
    awayTime_->setValue(general.GetAutoStatusTime());
    // Set here because setChecked does not emit clicked, so CheckBox_AutoAwayClick would not run.
    awayTime_->setEnabled(autoAway_->isChecked());
    const EvalueConfig& evalue = EvalueConfig::Instance();
    splash_->setChecked(evalue.GetSplashWaitEvalueBox());
    closeEvalue_->setChecked(evalue.GetIsCloseEvalueWnd());
    instantTyping_->setChecked(evalue.GetIsViewInstantTyping());
    closeLongChat_->setChecked(evalue.GetIsCloseAutoAcceptWaitForChat());

    // 4. The notice grid.
    FillGrid();
}

void TOptionForm::FillGrid() {
    const auto& items = notifyList_->Items();
    // rowEvents_ is rebuilt on every fill, since privilege_ and the working list may have changed.
    rowEvents_.clear();
    for (int e = 0; e < static_cast<int>(items.size()); ++e)
        if (e != 2 || privilege_) rowEvents_.push_back(e);
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(rowEvents_.size()));
    // Both boxes start checked, and the first item with the flag set clears one, so a box reads
    // checked only when no item at all, hidden event 2 included, has that flag; an empty list
    // leaves both checked.
    closeAllSound_->setChecked(true);
    closeAllNotify_->setChecked(true);
    for (const auto& item : items) {
        if (item.sound) closeAllSound_->setChecked(false);
        if (item.popup) closeAllNotify_->setChecked(false);
    }
    // The read-only state follows the boxes, so a list with every sound off opens with the sound
    // column locked.
    soundReadOnly_ = closeAllSound_->isChecked();
    popupReadOnly_ = closeAllNotify_->isChecked();
    for (int row = 0; row < grid_->rowCount(); ++row) {
        // The caption is looked up by event index, not by row, so a hidden event shifts no texts.
        auto* caption = new QTableWidgetItem(
            QString::fromUtf8(kNoticeEventTexts[rowEvents_[row]].data(),
                              static_cast<int>(kNoticeEventTexts[rowEvents_[row]].size())));
        grid_->setItem(row, kCaptionColumn, caption);
        for (int c : {kSoundColumn, kPopupColumn, kFileColumn}) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(c == kFileColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignCenter);
            grid_->setItem(row, c, cell);
        }
        for (int c : {kPlayColumn, kChooseColumn}) {
            // A fresh button for each cell on every fill; setCellWidget gives the table ownership
            // of it.
            auto* button = new QToolButton(grid_);
            const bool play = c == kPlayColumn;
            button->setIcon(GridPicture(play));
            button->setAutoRaise(true);
            button->setAccessibleName(play ? U("试听") : U("选择提示音"));
            button->setToolTip(button->accessibleName());
            // The row is found at click time by comparing the cell widgets in column c with this
            // button; a button found in no row does nothing.
            connect(button, &QToolButton::clicked, this, [this, button, c] {
                for (int r = 0; r < grid_->rowCount(); ++r)
                    if (grid_->cellWidget(r, c) == button) AdvColumnGrid1ButtonClick(r, c);
            });
            grid_->setCellWidget(row, c, button);
        }
        // WriteRow sets text on the items created above, so it must come after them.
        WriteRow(row);
    }
}

void TOptionForm::WriteRow(int row) {
    // The row must lie within rowEvents_; every caller passes a row of the grid, which has exactly
    // rowEvents_.size() rows.
    const TNotifyList::TNotifyItem& item = notifyList_->Items()[rowEvents_[row]];
    grid_->item(row, kSoundColumn)->setText(item.sound ? "Y" : "N");
    grid_->item(row, kPopupColumn)->setText(item.popup ? "Y" : "N");
    QString file;
    // Type 2 is a chosen file, set by MenuItemSoundDefautClick; any other type shows "[无]" for an
    // empty name and "[系统默认]" otherwise.
    if (item.audioType == 2)
        file = QString::fromStdString(item.file);
    else
        file = item.name.empty() ? U("[无]") : U("[系统默认]");
    grid_->item(row, kFileColumn)->setText(file);
    // The disabled-text colour marks a locked column; the Y/N still shows the item's own flag.
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette().color(QPalette::Text);
    grid_->item(row, kSoundColumn)->setForeground(soundReadOnly_ ? grey : normal);
    grid_->item(row, kPopupColumn)->setForeground(popupReadOnly_ ? grey : normal);
}

int TOptionForm::EventOfRow(int row) const {
    // Gives -1 for any row outside the map, including the initial menuRow_ of -1.
    return row >= 0 && row < static_cast<int>(rowEvents_.size()) ? rowEvents_[row] : -1;
}

void TOptionForm::AdvColumnGrid1CheckBoxClick(int row, int column) {
    const int event = EventOfRow(row);
    if (event < 0) return;
    // A click in any other column, or in a locked column, changes nothing; a toggle flips only the
    // working item and redraws only this row.
    if (column == kSoundColumn && !soundReadOnly_) {
        grid_->selectRow(row);
        auto& item = notifyList_->Items()[event];
        item.sound = !item.sound;
        WriteRow(row);
    } else if (column == kPopupColumn && !popupReadOnly_) {
        grid_->selectRow(row);
        auto& item = notifyList_->Items()[event];
        item.popup = !item.popup;
        WriteRow(row);
    }
}

void TOptionForm::AdvColumnGrid1ButtonClick(int row, int column) {
    const int event = EventOfRow(row);
    if (event < 0) return;
    grid_->selectRow(row);
    const auto& item = notifyList_->Items()[event];
    // Play follows the same rule as WriteRow: a type 2 item plays its file, any other type plays
    // its resource name.
    if (column == kPlayColumn) {
        if (item.audioType == 2)
            player_.PlayFile(item.file);
        else
            player_.PlayResource(item.name);
    } else if (column == kChooseColumn) {
        // popup returns at once; the chosen action later calls MenuItemSoundDefautClick, which
        // reads this stored row.
        menuRow_ = row;
        soundMenu_->popup(QCursor::pos());
    }
}

void TOptionForm::MenuItemSoundDefautClick(int tag) {
    // Before any choose click, menuRow_ is -1 and the action does nothing.
    const int event = EventOfRow(menuRow_);
    if (event < 0) return;
    auto& item = notifyList_->Items()[event];
    if (tag == 0) {
        // The resource name is "On" followed by the event's entry in kNoticeEventNames, the name
        // Play later passes to PlayResource.
        item.name = "On" + std::string(kNoticeEventNames[event]);
        item.audioType = 1;
        // The built-in sound from now on, whatever file was chosen before.
        item.file.clear();
    } else {
        std::optional<QString> path;
        // The options hook replaces the file dialog, letting callers supply the path without a
        // desktop dialog.
        if (options_.chooseWaveFile) {
            path = options_.chooseWaveFile(this);
        } else {
            const QString chosen = QFileDialog::getOpenFileName(
                this, U("选择语音文件"), QString(), U("(Windows音频文件)*.WAV (*.wav *.WAV)"));
            if (!chosen.isEmpty()) path = chosen;
        }
        // A cancel or an empty path leaves the item exactly as it was.
        if (!path || path->isEmpty()) return;
        item.audioType = 2;
        item.file = path->toStdString();
    }
    WriteRow(menuRow_);
}

void TOptionForm::CheckBox_CloseAllSoundClick() {
    // Only the lock state and colours change; item flags are cleared in Button1Click only if the
    // box is still checked then, so unchecking before OK brings back the earlier flags.
    soundReadOnly_ = closeAllSound_->isChecked();
    for (int row = 0; row < grid_->rowCount(); ++row) WriteRow(row);
}

void TOptionForm::CheckBox_CloseAllNotifyClick() {
    popupReadOnly_ = closeAllNotify_->isChecked();
    for (int row = 0; row < grid_->rowCount(); ++row) WriteRow(row);
}

void TOptionForm::Button_DefaultClick() {
    // Replaces the working list with the defaults; nothing is stored until OK, and FillGrid
    // recomputes the rows, the close-all boxes and the lock state from them.
    notifyList_ = std::make_unique<TNotifyList>(TNotifyList::Defaults());
    FillGrid();
}

void TOptionForm::CheckBox_AutoAwayClick() {
    awayTime_->setEnabled(autoAway_->isChecked());
}

void TOptionForm::ComboBox_ProxyTypeChange(int line) {
    panelProxyType_->show();
    panelIE_->setVisible(line == 0);
    panelHttp_->setVisible(line == 1);
}

void TOptionForm::Button_SettingClick() {
    // The options hook takes precedence; without it the desktop's network settings tool opens.
    if (options_.openNetworkSettings)
        options_.openNetworkSettings();
    else
        OpenDesktopNetworkSettings();
}

int TOptionForm::Box(const char* text) {
    return Platform::ShowMessageBox(text, kNoticeCaption,
                                    Platform::Box::kOk | Platform::Box::kIconInformation, true);
}

// With usable true the port must be 1 to 65535, with false 0 to 65535: "0" can be saved but not
// tested, and "65536" can be neither.
std::optional<int32_t> TOptionForm::PortNumber(bool usable) const {
    const std::string text(Platform::TrimBlanks(proxyPort_->text().toStdString()));
    std::optional<int32_t> port = Platform::IniFile::ParseInteger(text);
    // A port outside the range of ports is no port; a test needs one it can connect to.
    if (port && (*port < (usable ? 1 : 0) || *port > 65535)) return std::nullopt;
    return port;
}

void TOptionForm::Button_TestClick() {
    const std::string host(Platform::TrimBlanks(proxyServer_->text().toStdString()));
    // Checked in order: host, then an empty port, then the port's range, each with its own message
    // and no test started.
    if (host.empty()) {
        Box("请输入代理服务器地址！");
        return;
    }
    if (Platform::TrimBlanks(proxyPort_->text().toStdString()).empty()) {
        Box("请输入代理服务器端口！");
        return;
    }
    const std::optional<int32_t> port = PortNumber(true);
    if (!port) {
        Log().Log(Loger::kDebug, "TOptionForm::Button_TestClick",
                  "\"" + proxyPort_->text().toStdString() + "\" is not a valid port number");
        Box("无效的代理服务器端口！");
        return;
    }
    // User and password are passed untrimmed, unlike host and port; the test targets the current
    // server URL.
    proxyTester_->Test(host, *port, proxyUser_->text().toStdString(),
                       proxyPassword_->text().toStdString(),
                       ServerConfig::Instance().GetCurrentUrl() + "/OperatorServer?cmd=327");
    // The lock is set only once a test has been handed to the tester; each earlier return leaves
    // the dialog unlocked.
    SetTesting(true);
}

void TOptionForm::SetTesting(bool testing) {
    // Cancel stays enabled, so the dialog can close while a test runs; OnProxyTestDoneImpl handles
    // that case.
    testing_ = testing;
    proxyType_->setEnabled(!testing);
    testButton_->setEnabled(!testing);
    okButton_->setEnabled(!testing);
    if (testing)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TOptionForm::HandleMessage(Platform::Message& message) {
    // Messages with any other id are ignored.
    if (message.id != Platform::Msg::kAsyDelegate) return;
    OnAsyDelegate(message.payload.Take<Platform::AsyDelegate>());
}

void TOptionForm::OnAsyDelegate(std::unique_ptr<Platform::AsyDelegate> delegate) {
    if (!delegate) return;
    // Delegates are dispatched by name and unknown names are ignored; an exception is logged with
    // the delegate's name and not rethrown.
    try {
        if (delegate->name == kProxyTestDone)
            OnProxyTestDoneImpl(delegate->payload.Take<ProxyTestDoneEventArgs>());
    } catch (const std::exception& e) {
        Log().Error("TOptionForm::OnAsyDelegate", delegate->name + ": " + e.what());
    }
}

void TOptionForm::OnProxyTestDoneImpl(std::unique_ptr<ProxyTestDoneEventArgs> result) {
    if (!result) return;
    // Visibility is read before unlocking, so a result that arrives after closing still clears the
    // testing state but shows no box.
    const bool shown = isVisible();
    SetTesting(false);
    // A result that comes after the dialog closed concerns nobody.
    if (!shown) return;
    Box(result->ok ? "代理服务器工作正常！" : "无法通过代理服务器连接到Velquin服务器！");
}

void TOptionForm::Button1Click() {
    // The port first: a text that is no port number stores nothing and keeps the dialog.
    const std::optional<int32_t> port = PortNumber(false);
    if (!port) {
        Log().Log(Loger::kDebug, "TOptionForm::Button1Click",
                  "\"" + proxyPort_->text().toStdString() + "\" is not a valid port number");
        Box("无效的代理服务器端口！");
        // Switches to the proxy page and focuses the port field so the operator sees the rejected
        // value.
        pages_->setCurrentIndex(0);
        proxyPort_->setFocus();
        return;
    }
    // 1. Proxy.
    ProxyConfig& proxy = ProxyConfig::Instance();
    const int line = proxyType_->currentIndex();
    proxy.SetType(line == 0 ? 0 : line == 1 ? 2 : 1);
    proxy.SetServer(proxyServer_->text().toStdString());
    proxy.SetPort(*port);
    proxy.SetUser(proxyUser_->text().toStdString());
    proxy.SetPassword(proxyPassword_->text().toStdString());
    // 2.-4. Keys and preferences.
    GeneralConfig& general = GeneralConfig::Instance();
    HotKeyConfig& keys = HotKeyConfig::Instance();
    EvalueConfig& evalue = EvalueConfig::Instance();
    general.SetIsAutoRun(autoRun_->isChecked());
    keys.SetFastSendStyle(ctrlEnter_->isChecked());
    // Index 1 (Alt) stores 18; anything else stores 17.
    keys.SetChatShift(shift_->currentIndex() == 1 ? 18 : 17);
    // An index of -1, meaning no selection, leaves the stored key unchanged.
    if (key_->currentIndex() >= 0) keys.SetChatKey(65 + key_->currentIndex());
    general.SetIsAutoStatus(autoAway_->isChecked());
    general.SetAutoStatusTime(awayTime_->value());
    evalue.SetSplashWaitEvalueBox(splash_->isChecked());
    evalue.SetIsCloseEvalueWnd(closeEvalue_->isChecked());
    evalue.SetIsCloseAutoAcceptWaitForChat(closeLongChat_->isChecked());
    evalue.SetIsViewInstantTyping(instantTyping_->isChecked());
    keys.SetShiftAfterSendMsg(shiftAfterSend_->isChecked());
    // 5. Notices.
    for (auto& item : notifyList_->Items()) {
        if (closeAllSound_->isChecked()) item.sound = false;
        if (closeAllNotify_->isChecked()) item.popup = false;
    }
    notifyList_->Save(AlertConfig::Instance());
    // OK saves, as any settings dialog does: a crash later keeps the change.
    AppConfig::ConfigModule::Save();
    accept();
}

void TOptionForm::Button2Click() {
    // Rejecting writes nothing: the working notice list is dropped, and the settings singletons
    // keep their values.
    reject();
}

}  // namespace Kestrum::Velquin
