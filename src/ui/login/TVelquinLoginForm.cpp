/*
 * Runs the login window. It builds its controls and fills them from LoginConfig, ProxyConfig and
 * the remembered operators. It then either waits for the domain probe (Edition::kDravesh),
 * prepares a protocol-URL login, or leaves the inputs to the operator. A login click checks the
 * inputs, picks the password, stores the proxy boxes, waits on a timer for TFastServerDetector and
 * then hands pending_ to the Loginer. Worker results come back as AsyDelegate messages posted to
 * target_ and are dispatched by name in OnAsyDelegate, while loggingIn_ and testingProxy_ together
 * decide which controls are enabled.
 */
#include "ui/login/TVelquinLoginForm.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "config/ConfigModule.h"
#include "config/TextList.h"
#include "net/LoginDoneEventArgs.h"
#include "net/Loginer.h"
#include "net/ProxyTester.h"
#include "net/TFastServerDetector.h"
#include "net/VerifyPictureDownload.h"
#include "platform/AsciiText.h"
#include "platform/AsyDelegate.h"
#include "platform/DebugOutput.h"
#include "platform/Dialogs.h"
#include "platform/Gbk.h"
#include "session/BusinessAgent.h"
#include "ui/login/DomainJoinProbe.h"
#include "ui/login/LinkLabel.h"
#include "ui/login/LoginFixedTexts.h"
#include "ui/login/WebLoginArgument.h"
#include "ui/platform/QtMessageTarget.h"
#include "ui/util/NetworkSettings.h"
#include "ui/util/StarEcho.h"
#include "ui/util/WebPageOpener.h"
#include "util/Edition.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

// The text of an entry box without blanks, tabs and line ends around it.
std::string TrimmedText(const std::string& text) {
    return std::string(Platform::TrimBlanks(text));
}

using namespace AppConfig;
namespace Box = Platform::Box;

// The names a worker callback posts under; OnAsyDelegate compares a delegate's name with them to
// choose its handler.
constexpr const char* kLoginDone = "OnLoginDoneImpl";
constexpr const char* kProxyTestDone = "OnProxyTestDoneImpl";
constexpr const char* kPictureDone = "OnVerifyPictureDoneImpl";
// Appended to the configured web site address in OfferDownload.
constexpr const char* kDownloadPage = "/product_download.htm";
// Pictures larger than this (in either direction) are not decoded.
constexpr int kMaxPictureSide = 2048;

// A verification picture's download: which one it was, and the bytes it got.
struct PictureReply {
    // The serial number that pictureDownloads_ held when this download started.
    uint64_t download = 0;
    std::string bytes;
};

// QString::fromStdString and toStdString both treat the std::string as UTF-8.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string S(const QString& s) {
    return s.toStdString();
}

// The program's own pictures: a banner and the large picture of the automatic logins.
QPixmap MakePicture(int width, int height, const QString& text, int pixelSize) {
    // A new pixmap's contents are undefined; the gradient fill covers every pixel before the text
    // is drawn.
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(0x2F, 0x6F, 0xB7));
    gradient.setColorAt(1, QColor(0x1B, 0x45, 0x7A));
    painter.fillRect(pixmap.rect(), gradient);
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

QIcon StatusIcon(const QColor& color) {
    // Filled transparent first, since a new pixmap's contents are undefined; the 12-pixel circle
    // leaves a 2-pixel margin in the 16-pixel icon.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(color.darker());
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(pixmap);
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLineEdit* InputLine(QWidget* parent, int maxLength, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Company and operator IDs are typed without an input method.
QComboBox* IdBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // NoInsert keeps typed text out of the list; entries come only from the settings, AddEntry and
    // ActionSaveConfig.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(TVelquinLoginForm::kMaxInputLength);
    // The input method is turned off on both the combo box and its line edit, since the edit is
    // what takes the keys.
    box->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    return box;
}

QWidget* Row(QWidget* parent, int height, const char* name) {
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    row->setFixedHeight(height);
    return row;
}

}  // namespace

TVelquinLoginForm::TVelquinLoginForm(QWidget* parent, Options options)
    : QDialog(parent),
      options_(std::move(options)),
      operators_(LoginConfig::Instance(), LoginConfig::CanRememberPasswords()) {
    // Worker callbacks hold this shared target rather than the form; the messages they post
    // through it reach HandleMessage.
    target_ = std::make_shared<Ui::QtMessageTarget>(this, this);
    // The protocol URL is the first program argument unless the options give one; value(1) yields
    // an empty text when there is no argument.
    commandLine_ =
        options_.commandLine ? *options_.commandLine : S(QCoreApplication::arguments().value(1));
    edition_ = GeneralConfig::Instance().GetCurProgameVer();
    canRemember_ = LoginConfig::CanRememberPasswords();

    // timer1_ chooses the focused box a moment after the window shows (see showEvent).
    timer1_.setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    webLoginTimer_.setSingleShot(true);
    webLoginTimer_.setInterval(kWebLoginDelayMs);
    connect(&webLoginTimer_, &QTimer::timeout, this, [this] { Timer_WebLoginTimer(); });
    detectorTimer_.setInterval(kDetectorPollMs);
    connect(&detectorTimer_, &QTimer::timeout, this, [this] { WaitForDetector(); });

    // The controls must exist before FormCreate fills them.
    BuildControls();
    FormCreate();
}

TVelquinLoginForm::~TVelquinLoginForm() {
    // Workers first (they are stopped and joined), while the message target still
    // refuses their late results safely.
    pictureDownload_.reset();
    proxyTester_.reset();
    loginer_.reset();
}

Platform::MessageTarget& TVelquinLoginForm::Target() {
    return *target_;
}

// ---------------------------------------------------------------------------------------
// Controls and layout

void TVelquinLoginForm::BuildControls() {
    setObjectName(QStringLiteral("TVelquinLoginForm"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont font;
    // Several families are listed, so a CJK font is found on systems that lack the first one.
    font.setFamilies({QStringLiteral("SimSun"), QString::fromUtf8("宋体"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    setFont(font);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // 1. Banner.
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("Image_Banner"));
    banner_->setFixedHeight(kBannerHeight);
    // The banner pixmap is drawn at kClientWidth and scaled to whatever width the label gets.
    banner_->setScaledContents(true);
    banner_->setPixmap(MakePicture(kClientWidth, kBannerHeight, QString::fromUtf8(kTitle), 20));
    outer->addWidget(banner_);

    // 2.-4. The input block: input panel, verification panel, options row.
    inputBlock_ = new QWidget(this);
    inputBlock_->setObjectName(QStringLiteral("Panel_Input"));
    auto* block = new QVBoxLayout(inputBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);

    inputPanel_ = Row(inputBlock_, kInputPanelHeight, "Panel_Login");
    auto* grid = new QGridLayout(inputPanel_);
    grid->setContentsMargins(30, 4, 30, 4);
    grid->setVerticalSpacing(2);
    companyBox_ = IdBox(inputPanel_, "ComboBox_CompanyID");
    operatorBox_ = IdBox(inputPanel_, "ComboBox_OperatorID");
    passwordBox_ = InputLine(inputPanel_, kMaxInputLength, "MaskEdit_Password");
    UseStarEcho(passwordBox_);
    passwordBox_->setAttribute(Qt::WA_InputMethodEnabled, false);
    grid->addWidget(PlainLabel(QString::fromUtf8("商家登陆名:"), inputPanel_), 0, 0);
    grid->addWidget(companyBox_, 0, 1);
    grid->addWidget(PlainLabel(QString::fromUtf8("客服ID:"), inputPanel_), 1, 0);
    grid->addWidget(operatorBox_, 1, 1);
    grid->addWidget(PlainLabel(QString::fromUtf8("密  码:"), inputPanel_), 2, 0);
    grid->addWidget(passwordBox_, 2, 1);
    block->addWidget(inputPanel_);

    verifyPanel_ = Row(inputBlock_, kVerifyPanelHeight, "Panel_Verify");
    auto* verify = new QHBoxLayout(verifyPanel_);
    verify->setContentsMargins(30, 2, 30, 2);
    verifyCodeBox_ = InputLine(verifyPanel_, kMaxInputLength, "Edit_VerifyCode");
    verifyPicture_ = new QLabel(verifyPanel_);
    verifyPicture_->setObjectName(QStringLiteral("Image_VerifyCode"));
    // A fixed size; OnVerifyPictureDoneImpl scales larger pictures down to fit it.
    verifyPicture_->setFixedSize(61, 21);
    verifyPicture_->setAlignment(Qt::AlignCenter);
    showCodeLink_ = new LinkLabel(QString::fromUtf8("刷新"), verifyPanel_);
    showCodeLink_->setObjectName(QStringLiteral("Label_ShowCode"));
    verify->addWidget(PlainLabel(QString::fromUtf8("验证码:"), verifyPanel_));
    verify->addWidget(verifyCodeBox_);
    verify->addWidget(verifyPicture_);
    verify->addWidget(showCodeLink_);
    // Shown only once the server asks for a code; verifyShown_ then adds its height in
    // ComputedClientHeight.
    verifyPanel_->hide();
    block->addWidget(verifyPanel_);

    optionsRow_ = Row(inputBlock_, kOptionsRowHeight, "Panel_Options");
    auto* options = new QHBoxLayout(optionsRow_);
    options->setContentsMargins(30, 2, 30, 2);
    statusButton_ = new QToolButton(optionsRow_);
    statusButton_->setObjectName(QStringLiteral("Button_MyState"));
    statusButton_->setPopupMode(QToolButton::InstantPopup);
    statusMenu_ = new QMenu(statusButton_);
    const char* statusTexts[] = {"联机(&O)", "忙碌(&B)", "离开(&A)"};
    const QColor statusColors[] = {QColor(0x2E, 0xB8, 0x2E), QColor(0xD9, 0x3A, 0x2B),
                                   QColor(0xF0, 0xB4, 0x1C)};
    // The menu index i becomes statusIndex_, which is sent to the server as i + 1, so the three
    // items give "1", "2" and "3".
    for (int i = 0; i < 3; ++i) {
        QAction* item =
            statusMenu_->addAction(StatusIcon(statusColors[i]), QString::fromUtf8(statusTexts[i]));
        item->setObjectName(QStringLiteral("MenuItem_MyState%1").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { MenuItem_MyStateOnline2Click(i); });
        statusItems_.push_back(item);
    }
    statusButton_->setMenu(statusMenu_);
    // The button starts with the first item's icon.
    statusButton_->setIcon(statusItems_[0]->icon());
    rememberBox_ = new QCheckBox(QString::fromUtf8("记住密码"), optionsRow_);
    rememberBox_->setObjectName(QStringLiteral("CheckBox_SavePassword"));
    clearLink_ = new LinkLabel(QString::fromUtf8("清除记录"), optionsRow_);
    clearLink_->setObjectName(QStringLiteral("Button_Clear"));
    options->addWidget(PlainLabel(QString::fromUtf8("状  态:"), optionsRow_));
    options->addWidget(statusButton_);
    options->addStretch(1);
    options->addWidget(rememberBox_);
    options->addWidget(clearLink_);
    block->addWidget(optionsRow_);
    outer->addWidget(inputBlock_);

    // 5. A horizontal line.
    line_ = new QFrame(this);
    line_->setFrameShape(QFrame::HLine);
    line_->setFrameShadow(QFrame::Sunken);
    line_->setFixedHeight(2);
    outer->addWidget(line_);

    // 6. Button row.
    buttonRow_ = Row(this, kButtonRowHeight, "Panel_Buttons");
    auto* buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(10, 6, 10, 6);
    proxyButton_ = new QPushButton(QString::fromUtf8("网络设置>>"), buttonRow_);
    proxyButton_->setObjectName(QStringLiteral("Button_Proxy"));
    proxyButton_->setAutoDefault(false);
    loginButton_ = new QPushButton(QString::fromUtf8("登录"), buttonRow_);
    loginButton_->setObjectName(QStringLiteral("Button_Login"));
    loginButton_->setDefault(true);
    cancelButton_ = new QPushButton(QString::fromUtf8("取消"), buttonRow_);
    cancelButton_->setObjectName(QStringLiteral("Button_Cancel"));
    cancelButton_->setAutoDefault(false);
    buttons->addWidget(proxyButton_);
    buttons->addStretch(1);
    buttons->addWidget(loginButton_);
    buttons->addWidget(cancelButton_);
    outer->addWidget(buttonRow_);

    // 7. Network panel.
    networkPanel_ = new QWidget(this);
    networkPanel_->setObjectName(QStringLiteral("Panel_Network"));
    auto* network = new QVBoxLayout(networkPanel_);
    network->setContentsMargins(0, 0, 0, 0);
    network->setSpacing(0);
    typeRow_ = Row(networkPanel_, kTypeRowHeight, "Panel_ProxyType");
    auto* type = new QHBoxLayout(typeRow_);
    type->setContentsMargins(30, 2, 30, 2);
    proxyTypeBox_ = new QComboBox(typeRow_);
    proxyTypeBox_->setObjectName(QStringLiteral("ComboBox_ProxyType"));
    // The box indexes are 0 for browser settings, 1 for an HTTP proxy and 2 for no proxy.
    // FormCreate and StoreProxyBoxes map them to the stored types 0, 2 and 1.
    proxyTypeBox_->addItems({QString::fromUtf8("使用浏览器设置"), QString::fromUtf8("HTTP代理"),
                             QString::fromUtf8("不使用代理")});
    type->addWidget(PlainLabel(QString::fromUtf8("类  型:"), typeRow_));
    type->addWidget(proxyTypeBox_, 1);
    network->addWidget(typeRow_);

    browserRow_ = Row(networkPanel_, kBrowserRowHeight, "Panel_Browser");
    auto* browser = new QHBoxLayout(browserRow_);
    browser->setContentsMargins(30, 2, 30, 2);
    settingButton_ = new QPushButton(QString::fromUtf8("设置"), browserRow_);
    settingButton_->setObjectName(QStringLiteral("Button_Setting"));
    settingButton_->setAutoDefault(false);
    browser->addWidget(PlainLabel(QString::fromUtf8("点击设置按钮修改您的浏览器设置"), browserRow_),
                       1);
    browser->addWidget(settingButton_);
    network->addWidget(browserRow_);

    httpRows_ = Row(networkPanel_, kHttpRowsHeight, "Panel_Http");
    auto* http = new QGridLayout(httpRows_);
    http->setContentsMargins(30, 2, 30, 2);
    http->setVerticalSpacing(2);
    hostBox_ = InputLine(httpRows_, kMaxInputLength, "Edit_ProxyServer");
    portBox_ = InputLine(httpRows_, 5, "Edit_ProxyPort");
    // Only a starting text; FormCreate replaces it with the stored port.
    portBox_->setText(QStringLiteral("8080"));
    userBox_ = InputLine(httpRows_, kMaxInputLength, "Edit_ProxyUser");
    proxyPasswordBox_ = InputLine(httpRows_, kMaxInputLength, "Edit_ProxyPassword");
    UseStarEcho(proxyPasswordBox_);
    testButton_ = new QPushButton(QString::fromUtf8("测试"), httpRows_);
    testButton_->setObjectName(QStringLiteral("Button_Test"));
    testButton_->setAutoDefault(false);
    http->addWidget(PlainLabel(QString::fromUtf8("IP地址:"), httpRows_), 0, 0);
    http->addWidget(hostBox_, 0, 1);
    http->addWidget(PlainLabel(QString::fromUtf8("端口:"), httpRows_), 0, 2);
    http->addWidget(portBox_, 0, 3);
    http->addWidget(PlainLabel(QString::fromUtf8("用户名:"), httpRows_), 1, 0);
    http->addWidget(userBox_, 1, 1);
    http->addWidget(PlainLabel(QString::fromUtf8("密码:"), httpRows_), 2, 0);
    http->addWidget(proxyPasswordBox_, 2, 1);
    http->addWidget(testButton_, 2, 3);
    network->addWidget(httpRows_);
    outer->addWidget(networkPanel_);

    // 8. The large picture of the automatic logins.
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Image_Large"));
    picture_->setFixedSize(kPictureWidth, kPictureHeight);
    picture_->setPixmap(MakePicture(kPictureWidth, kPictureHeight,
                                    QString::fromUtf8("Tarvo在线客服平台\n正在登录..."), 26));
    picture_->hide();
    outer->addWidget(picture_);

    // Tab order: company, operator, password, code, remember, status, network panel,
    // then the buttons.
    QWidget* order[] = {companyBox_,  operatorBox_,  passwordBox_,  verifyCodeBox_,
                        rememberBox_, statusButton_, proxyTypeBox_, settingButton_,
                        hostBox_,     portBox_,      userBox_,      proxyPasswordBox_,
                        testButton_,  proxyButton_,  loginButton_,  cancelButton_};
    // Chaining each pair in turn gives the order of the list.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // Events.
    connect(loginButton_, &QPushButton::clicked, this, [this] { Button_LoginClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { Button_CancelClick(); });
    connect(proxyButton_, &QPushButton::clicked, this, [this] { Button_ProxyClick(); });
    connect(testButton_, &QPushButton::clicked, this, [this] { Button_TestClick(); });
    connect(settingButton_, &QPushButton::clicked, this, [this] { Button_SettingClick(); });
    connect(clearLink_, &LinkLabel::Clicked, this, [this] { Button_ClearClick(); });
    connect(showCodeLink_, &LinkLabel::Clicked, this, [this] { Label_ShowCodeClick(); });
    // Index 0 opens mode 1 (the browser row), 1 opens mode 2 (the HTTP rows), and 2 opens mode 3
    // (the type row only).
    connect(proxyTypeBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { ComboBox_ProxyTypeChange(index); });
    connect(operatorBox_, &QComboBox::editTextChanged, this,
            [this] { ComboBoxOperatorIDChange(); });
    // A remembered password is filed under the company and the operator: a company the
    // operator types or chooses decides the mask again, unless the password box holds a
    // password of the operator's own.
    const auto companyChanged = [this] {
        if (maskShown_ || passwordBox_->text().isEmpty()) ComboBoxOperatorIDChange();
    };
    // textEdited fires only for typing, never for setEditText from code, and activated fires only
    // for a choice from the list. The company texts set by FormCreate and by the automatic logins
    // therefore leave the password box alone.
    connect(companyBox_->lineEdit(), &QLineEdit::textEdited, this, companyChanged);
    connect(companyBox_, &QComboBox::activated, this, companyChanged);
    // Any edit of the password box makes its text the operator's own, not the mask.
    connect(passwordBox_, &QLineEdit::textEdited, this, [this] { maskShown_ = false; });
    // The filter turns focus-in and focus-out of the password box into MaskEditPasswordEnter and
    // MaskEditPasswordExit.
    passwordBox_->installEventFilter(this);
    // Starts the password box in the grey look of an unfocused box.
    MaskEditPasswordExit();
}

void TVelquinLoginForm::ShowNetworkSettings(int mode) {
    // Mode 0 closes the panel, and modes 1 to 3 follow the proxy type. An unknown mode counts as
    // 0, and in the compact layout the panel stays hidden whatever the mode.
    if (mode < 0 || mode > 3) mode = 0;
    networkMode_ = mode;
    proxyButton_->setText(QString::fromUtf8(mode == 0 ? "网络设置>>" : "网络设置<<"));
    typeRow_->setVisible(mode != 0);
    browserRow_->setVisible(mode == 1);
    httpRows_->setVisible(mode == 2);
    networkPanel_->setVisible(mode != 0 && !compact_);
    UpdateHeight();
}

int TVelquinLoginForm::ComputedClientHeight() const {
    if (compact_) return kPictureHeight;
    // The sum of the rows shown, where the 2 is the height of the horizontal line; mode 2, for
    // example, adds the type row and the HTTP rows, while mode 0 adds nothing.
    int height = kBannerHeight + kInputPanelHeight + (verifyShown_ ? kVerifyPanelHeight : 0) +
                 kOptionsRowHeight + kButtonRowHeight + 2;
    switch (networkMode_) {
        case 1:
            height += kTypeRowHeight + kBrowserRowHeight;
            break;
        case 2:
            height += kTypeRowHeight + kHttpRowsHeight;
            break;
        case 3:
            height += kTypeRowHeight;
            break;
        default:
            break;
    }
    return height;
}

void TVelquinLoginForm::UpdateHeight() {
    // A fixed size, so the operator cannot resize the window and it follows only these two sizes.
    if (compact_)
        setFixedSize(kPictureWidth, kPictureHeight);
    else
        setFixedSize(kClientWidth, ComputedClientHeight());
}

void TVelquinLoginForm::CompactLayout() {
    // Only the large picture stays; the frame is dropped only if the window is not yet shown (see
    // SetFrame).
    compact_ = true;
    banner_->hide();
    inputBlock_->hide();
    line_->hide();
    buttonRow_->hide();
    networkPanel_->hide();
    picture_->show();
    SetFrame(Qt::Dialog | Qt::FramelessWindowHint);
    UpdateHeight();
}

void TVelquinLoginForm::NormalLayout() {
    // The verify panel lives inside the input block, so it comes back as it was; the network panel
    // is closed again.
    compact_ = false;
    picture_->hide();
    banner_->show();
    inputBlock_->show();
    line_->show();
    buttonRow_->show();
    SetFrame(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ShowNetworkSettings(0);
}

void TVelquinLoginForm::SetFrame(Qt::WindowFlags flags) {
    // New window flags hide a shown window, and hiding the dialog would end its modal loop
    // (the login, and with it the program): an open window keeps its frame, which is only
    // its look.
    if (!isVisible()) setWindowFlags(flags);
}

void TVelquinLoginForm::SetInputsEnabled(bool enabled) {
    // Covers the ID, password, verification and options rows; the network panel and the cancel
    // button stay usable.
    inputBlock_->setEnabled(enabled);
    proxyButton_->setEnabled(enabled);
    loginButton_->setEnabled(enabled);
}

void TVelquinLoginForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen's available area once the window's real size is known.
    if (QScreen* screen = this->screen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // The focus is chosen after kFocusDelayMs rather than at once.
    timer1_.start(kFocusDelayMs);
}

bool TVelquinLoginForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == passwordBox_) {
        if (event->type() == QEvent::FocusIn) MaskEditPasswordEnter();
        if (event->type() == QEvent::FocusOut) MaskEditPasswordExit();
    }
    // Focus events pass on to the box; the filter only watches them.
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Creating the window

void TVelquinLoginForm::FormCreate() {
    // 1. The login runner and the proxy tester report through window message 1924.
    std::shared_ptr<Ui::QtMessageTarget> target = target_;
    loginer_ = std::make_unique<Loginer>();
    // The callback captures the shared target, not the form. It passes the result object as the
    // payload and the sender as an integer, and the form takes both in OnLoginDoneImpl when the
    // message arrives.
    loginer_->SetOnLoginDone([target](Loginer* sender, std::unique_ptr<LoginDoneEventArgs> result) {
        PostAsyDelegate(*target, kLoginDone, reinterpret_cast<std::intptr_t>(sender),
                        Platform::Payload(std::move(result)));
    });
    proxyTester_ = std::make_unique<ProxyTester>();
    proxyTester_->SetOnProxyTestDone(
        [target](ProxyTester* sender, std::unique_ptr<ProxyTestDoneEventArgs> result) {
            PostAsyDelegate(*target, kProxyTestDone, reinterpret_cast<std::intptr_t>(sender),
                            Platform::Payload(std::move(result)));
        });

    // 2. The proxy boxes from the effective settings.
    auto& proxy = ProxyConfig::Instance();
    {
        // Blocked so that setting the index does not open the network panel through
        // ComboBox_ProxyTypeChange.
        QSignalBlocker block(proxyTypeBox_);
        const int type = proxy.GetType();
        // Stored type 0 shows index 0, type 1 shows index 2, and any other type shows index 1; a
        // stored 2, for example, shows "HTTP代理".
        proxyTypeBox_->setCurrentIndex(type == 0 ? 0 : type == 1 ? 2 : 1);
    }
    hostBox_->setText(Q(proxy.GetServer()));
    portBox_->setText(QString::number(proxy.GetPort()));
    userBox_->setText(Q(proxy.GetUser()));
    proxyPasswordBox_->setText(Q(proxy.GetPassword()));

    // 3. Network panel closed.
    ShowNetworkSettings(0);

    // 4. Remember-password box; without a reachable secret store nothing can be
    // remembered, and the box says so.
    auto& login = LoginConfig::Instance();
    if (canRemember_) {
        rememberBox_->setChecked(login.GetSavePassword());
    } else {
        rememberBox_->setChecked(false);
        rememberBox_->setEnabled(false);
        rememberBox_->setToolTip(
            QString::fromUtf8("无法记住密码：系统的密钥存储（Secret Service）不可用。"));
    }

    // 5. Company IDs.
    for (const std::string& id : login.GetCorpIDs()) companyBox_->addItem(Q(id));
    // The current company, which may be one that is not in the list.
    companyBox_->setEditText(Q(login.GetCurCorpID()));

    // 6. Operator entries (passwords are in the secret store, not in the entries).
    operators_.Load();
    {
        // Blocked so that ComboBoxOperatorIDChange does not run for each item. Because addItem on
        // an empty combo box makes the first item current, the previous text is put back
        // afterwards.
        QSignalBlocker block(operatorBox_);
        const QString current = operatorBox_->currentText();
        for (const auto& entry : operators_.Entries()) operatorBox_->addItem(Q(entry.id));
        operatorBox_->setEditText(current);
    }

    // 7. The current operator.
    if (!SplitCommaText(login.GetCurOpID()).empty()) {
        // The stored current operator's entry; with -1 the box is emptied. The handler is called
        // by hand because the blocker hid the change, and it puts the mask in when that operator
        // has a remembered password.
        const int index = operators_.CurrentEntry();
        {
            QSignalBlocker block(operatorBox_);
            operatorBox_->setCurrentIndex(index);
            if (index < 0) operatorBox_->setEditText(QString());
        }
        ComboBoxOperatorIDChange();
    } else {
        // With no stored current operator, both the operator and password boxes start empty.
        SetPasswordText("", false);
        QSignalBlocker block(operatorBox_);
        operatorBox_->setCurrentIndex(-1);
        operatorBox_->setEditText(QString());
    }

    // 8. The automatic login modes.
    if (edition_ == Edition::kDravesh) {
        // The domain check may take a moment; the window waits for it without input.
        SetInputsEnabled(false);
        // probing_ stays set until DomainLogin runs, and the inputs stay disabled meanwhile.
        probing_ = true;
        // The QPointer makes a result that arrives after the form is gone do nothing.
        auto done = [self = QPointer<TVelquinLoginForm>(this)](DomainJoinInfo info) {
            if (self) self->DomainLogin(info);
        };
        // A probe given in the options replaces DomainJoinProbe and reports through the same
        // callback.
        if (options_.domainProbe) {
            options_.domainProbe(done);
        } else {
            // Parented to the form, so it goes with the form; after Finished it is deleted later
            // rather than inside its own signal.
            auto* probe = new DomainJoinProbe(this);
            connect(probe, &DomainJoinProbe::Finished, this, [probe, done](DomainJoinInfo info) {
                probe->deleteLater();
                done(std::move(info));
            });
            probe->Start();
        }
    } else {
        WebLogin();
    }
}

void TVelquinLoginForm::DomainLogin(const DomainJoinInfo& info) {
    probing_ = false;
    SetInputsEnabled(true);
    using State = DomainJoinInfo::State;
    // An unknown join state does not stop the login: the inputs are already enabled and the
    // operator logs in by hand.
    if (info.state == State::Unavailable) {
        Log().Debug("TVelquinLoginForm::FormCreate", "the domain join state is not available");
        return;
    }
    if (info.state == State::Joined) {
        if (!info.userName) {
            Platform::ShowMessageBox("系统登录失败,错误信息:获取用户名失败,请登录到域后重试!",
                                     kNoticeCaption, Box::kOk | Box::kIconInformation, true);
            RequestTerminate();
            return;
        }
        const std::string fixed = LoginFixedTexts::DomainLoginText();
        companyBox_->setEditText(Q(fixed));
        SetOperatorText(*info.userName);
        // Comes after SetOperatorText, whose handler resets the password box and may put in the
        // mask; this order leaves the fixed text as the password.
        SetPasswordText(fixed, false);
        CompactLayout();
        // After kWebLoginDelayMs, Timer_WebLoginTimer clicks "登录".
        webLoginTimer_.start();
        return;
    }
    Platform::ShowMessageBox("系统登录失败,错误信息:您还没有登录到域,请登录到域后重试!",
                             kNoticeCaption, Box::kOk | Box::kIconInformation, true);
    // A machine that is not joined cannot use this edition's login: the message is shown and the
    // end of the program is requested.
    RequestTerminate();
}

void TVelquinLoginForm::WebLogin() {
    auto& function = FunctionConfig::Instance();
    // A two-item argument list, the program name followed by the protocol URL, decides
    // Fun_WebLogin for this edition.
    const char* argv[] = {"velquin", commandLine_.c_str(), nullptr};
    function.ApplyCommandLine(2, argv, edition_);
    if (!function.Fun_WebLogin) {
        // Without a protocol-URL login, Edition::kLumbrex stops with a message, and any other
        // edition leaves the window to the operator.
        if (edition_ == Edition::kLumbrex) {
            Platform::ShowMessageBox("登录方式错误，请您使用协议方式登录", kTitle,
                                     Box::kOk | Box::kIconInformation, true);
            RequestTerminate();
            return;
        }
        ShowNetworkSettings(0);
        return;
    }

    const WebLoginArgument::Items items = WebLoginArgument::Read(commandLine_, edition_);
    if (!items.error.empty()) {
        // A link that cannot be read does not log in; the operator sees why.
        Log().Warn("TVelquinLoginForm::FormCreate",
                   items.error + ": " + WebLoginArgument::Masked(commandLine_));
        Platform::ShowMessageBox("登录链接无效，无法自动登录。\n" + items.error, kNoticeCaption,
                                 Box::kOk | Box::kIconInformation, true);
        // Cleared so that a later manual login does not go out as a web login (ssoLogin).
        function.Fun_WebLogin = false;
        if (edition_ == Edition::kLumbrex)
            RequestTerminate();
        else
            ShowNetworkSettings(0);
        return;
    }

    // 1. The password of a remembered operator is kept; the box itself is not offered.
    rememberBox_->setChecked(canRemember_);
    // Checked exactly when passwords can be remembered, and then hidden; ActionSaveConfig reads it
    // after a successful login.
    rememberBox_->hide();
    auto& login = LoginConfig::Instance();
    companyBox_->setEditText(Q(login.GetCurCorpID()));
    // A look-up value that names a remembered operator selects that operator, and the handler
    // below puts in its mask.
    const int found = operators_.Find(items.lookupOperatorID);
    if (found >= 0) {
        QSignalBlocker block(operatorBox_);
        operatorBox_->setCurrentIndex(found);
    } else {
        QSignalBlocker block(operatorBox_);
        operatorBox_->setCurrentIndex(-1);
        operatorBox_->setEditText(QString());
    }
    ComboBoxOperatorIDChange();
    if (found < 0) {
        // Only the text: the operator-change handler has run for the empty box, so the
        // password box stays empty and gets the placeholder below. (In edition 6 the
        // look-up value never names a remembered operator; the operator of the "&" parts
        // logs in with the token and the placeholder even when a password is remembered.)
        {
            QSignalBlocker block(operatorBox_);
            operatorBox_->setCurrentIndex(-1);
            operatorBox_->setEditText(Q(items.operatorID));
        }
        // For Edition::kLumbrex the company stays the stored one and the link's token goes with
        // the login; other editions take the company from the link.
        if (edition_ == Edition::kLumbrex) {
            companyBox_->setEditText(Q(login.GetCurCorpID()));
            token_ = items.token;
        } else {
            companyBox_->setEditText(Q(items.companyID));
        }
    }
    if (passwordBox_->text().isEmpty()) {
        // The placeholder is never remembered.
        SetPasswordText(LoginFixedTexts::WebLoginPassword(), false);
        // Unchecking the box means ActionSaveConfig gets false for this operator.
        rememberBox_->setChecked(false);
    }
    // Only the large picture shows while the timer runs.
    CompactLayout();
    webLoginTimer_.start();
}

void TVelquinLoginForm::RequestTerminate() {
    // The timer is stopped so that a pending automatic login does not click after the window has
    // been rejected; terminateRequested_ records that the end was asked for.
    terminateRequested_ = true;
    webLoginTimer_.stop();
    reject();
}

// ---------------------------------------------------------------------------------------
// Operator entries and the password box

int TVelquinLoginForm::SelectedEntry() const {
    // FindExact on the trimmed operator text; whether the mask shows depends on this entry.
    return operators_.FindExact(OperatorText());
}

std::optional<std::string> TVelquinLoginForm::RememberedPassword(int entry) const {
    // Remembered passwords are filed per company, so the same operator under another company has
    // none.
    return operators_.Password(entry, CompanyText());
}

void TVelquinLoginForm::AddEntry(AppConfig::RememberedOperators::Entry entry) {
    // Blocked, with the text restored, for the same reason as when FormCreate lists the entries.
    QSignalBlocker block(operatorBox_);
    const QString current = operatorBox_->currentText();
    operatorBox_->addItem(Q(entry.id));
    operatorBox_->setEditText(current);
    operators_.Add(std::move(entry));
}

void TVelquinLoginForm::SetOperatorText(const std::string& text) {
    {
        QSignalBlocker block(operatorBox_);
        // An exact, case-sensitive match selects the item, and any other text is only typed into
        // the box; the handler then runs once, by hand.
        const int index =
            operatorBox_->findText(Q(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        operatorBox_->setCurrentIndex(index);
        if (index < 0) operatorBox_->setEditText(Q(text));
    }
    ComboBoxOperatorIDChange();
}

void TVelquinLoginForm::SetPasswordText(const std::string& text, bool mask) {
    passwordBox_->setText(Q(text));
    // maskShown_ records whether the text is kMask standing for a remembered password or a real
    // password.
    maskShown_ = mask;
}

std::string TVelquinLoginForm::CompanyText() const {
    return TrimmedText(S(companyBox_->currentText()));
}

std::string TVelquinLoginForm::OperatorText() const {
    return TrimmedText(S(operatorBox_->currentText()));
}

void TVelquinLoginForm::ComboBoxOperatorIDChange() {
    // Any operator change empties the box first, so an old password never stays with a new
    // operator; kMask then goes in when the entry has a password for the current company.
    SetPasswordText("", false);
    const int entry = SelectedEntry();
    if (entry >= 0 && RememberedPassword(entry)) SetPasswordText(kMask, true);
}

void TVelquinLoginForm::MaskEditPasswordEnter() {
    // The mask is taken out when the box gets the focus, so the operator types into an empty box;
    // an empty box gets the mask back on focus-out.
    if (maskShown_) SetPasswordText("", false);
    QPalette p = passwordBox_->palette();
    p.setColor(QPalette::Text, Qt::black);
    passwordBox_->setPalette(p);
}

void TVelquinLoginForm::MaskEditPasswordExit() {
    QPalette p = passwordBox_->palette();
    p.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
    passwordBox_->setPalette(p);
    // Grey text marks the unfocused box, and only an empty box gets the mask back.
    if (!passwordBox_->text().isEmpty()) return;
    const int entry = SelectedEntry();
    if (entry >= 0 && RememberedPassword(entry)) SetPasswordText(kMask, true);
}

void TVelquinLoginForm::MenuItem_MyStateOnline2Click(int pictureIndex) {
    // statusItems_ holds three items, so any other index is ignored.
    if (pictureIndex < 0 || pictureIndex > 2) return;
    statusIndex_ = pictureIndex;
    statusButton_->setIcon(statusItems_[static_cast<size_t>(pictureIndex)]->icon());
}

void TVelquinLoginForm::Timer1Timer() {
    // With the company and operator filled and the password box empty, the password box gets the
    // focus; otherwise the company box does. The mask counts as filled.
    timer1_.stop();
    if (!companyBox_->currentText().isEmpty() && !operatorBox_->currentText().isEmpty() &&
        passwordBox_->text().isEmpty())
        passwordBox_->setFocus();
    else
        companyBox_->setFocus();
}

// ---------------------------------------------------------------------------------------
// Input checks

AppConfig::LoginInputs TVelquinLoginForm::Inputs() const {
    // The fourth value says whether box index 1, the HTTP proxy, is chosen; the proxy fields are
    // passed as typed.
    return {S(companyBox_->currentText()), S(operatorBox_->currentText()),
            S(passwordBox_->text()),       proxyTypeBox_->currentIndex() == 1,
            S(hostBox_->text()),           S(portBox_->text())};
}

bool TVelquinLoginForm::CheckValidate() {
    // A mask whose operator, found by Find, has no remembered password for this company is
    // cleared, so the check below sees an empty password and asks for one.
    if (maskShown_ && !companyBox_->currentText().isEmpty() &&
        !operatorBox_->currentText().isEmpty() &&
        !RememberedPassword(operators_.Find(OperatorText()))) {
        // The mask stands for a password that is no longer there.
        SetPasswordText("", false);
    }
    const AppConfig::LoginInputCheck check =
        AppConfig::CheckLoginInputs(Inputs(), AppConfig::LoginInputUse::Login);
    // A LoginInputCheck that tests false means no problem was found.
    if (!check) return true;
    using Field = AppConfig::LoginInputCheck::Box;
    if (check.text == AppConfig::LoginInputCheck::kInvalidPortText)
        Log().Debug("TVelquinLoginForm::CheckValidate",
                    "invalid proxy port: " + S(portBox_->text()));
    // Inputs hidden by an automatic login come back so the operator can correct them.
    if (compact_) NormalLayout();
    // The compact layout has already been left, so the box named in the message is on screen and
    // can take the focus.
    Platform::ShowMessageBox(check.text, kNoticeCaption, Box::kOk | Box::kIconInformation, true);
    switch (check.box) {
        case Field::CompanyId:
            companyBox_->setFocus();
            break;
        case Field::OperatorId:
            operatorBox_->setFocus();
            break;
        case Field::Password:
            passwordBox_->setFocus();
            break;
        // Any other box is a proxy field, so the HTTP rows open (mode 2) for it to be corrected.
        default:
            ShowNetworkSettings(2);
            break;
    }
    return false;
}

bool TVelquinLoginForm::CheckInput() {
    return CheckValidate();
}

void TVelquinLoginForm::StoreProxyBoxes(const char* tag, bool whateverType) {
    auto& proxy = ProxyConfig::Instance();
    const int index = proxyTypeBox_->currentIndex();
    // The type is stored on every call, mapped back the way FormCreate reads it: index 0 gives 0,
    // index 1 gives 2, and index 2 gives 1.
    proxy.SetType(index == 0 ? 0 : index == 1 ? 2 : 1);
    // The proxy fields are stored only for an HTTP proxy, unless whateverType asks for them
    // anyway.
    if (!whateverType && index != 1) return;
    proxy.SetServer(S(hostBox_->text()));
    // A port that does not parse is not stored; the previous port stays and a warning is logged.
    if (std::optional<int32_t> port = AppConfig::ParseProxyPort(S(portBox_->text()), false))
        proxy.SetPort(*port);
    else
        Log().Warn(tag, "invalid proxy port, the former port is kept: " + S(portBox_->text()));
    proxy.SetUser(S(userBox_->text()));
    proxy.SetPassword(S(proxyPasswordBox_->text()));
}

// ---------------------------------------------------------------------------------------
// Logging in

void TVelquinLoginForm::Button_LoginClick() {
    // A click while a login is under way, including the Enter key on the default button, is
    // ignored.
    if (loggingIn_) return;
    const bool webLogin = FunctionConfig::Instance().Fun_WebLogin;
    // Other editions without a protocol-URL login close the network panel before the check.
    if (edition_ != Edition::kDravesh && edition_ != Edition::kLumbrex && !webLogin)
        ShowNetworkSettings(0);
    if (!CheckInput()) return;

    // The password: a remembered one when the mask stands in the box, else the typed
    // one, which becomes the entry's password for this run.
    const std::string operatorText = OperatorText();
    // The operator's entry, found by Find. With the mask up, the remembered password for the
    // current company is sent, or an empty one if it has gone since.
    const int entry = operators_.Find(operatorText);
    std::string password;
    if (maskShown_) {
        password = LoginConfig::ScramblePassword(RememberedPassword(entry).value_or(std::string()));
    } else {
        const std::string typed = TrimmedText(S(passwordBox_->text()));
        password = LoginConfig::ScramblePassword(typed);
        // A typed password makes a new entry for an unknown operator or replaces the typed
        // password of a known one; whether it is kept is decided in ActionSaveConfig after a
        // success.
        if (entry < 0)
            AddEntry({operatorText, typed});
        else
            operators_.SetTyped(entry, typed);
    }

    StoreProxyBoxes("TVelquinLoginForm::Button_LoginClick", false);
    auto& proxy = ProxyConfig::Instance();

    Loginer::Arguments args;
    args.companyId = CompanyText();
    args.operatorId = operatorText;
    args.password = std::move(password);
    args.proxyHost = proxy.GetServer();
    args.proxyPort = proxy.GetPort();
    args.proxyUser = proxy.GetUser();
    args.proxyPassword = proxy.GetPassword();
    // statusIndex_ 0 to 2 goes out as "1" to "3".
    args.status = std::to_string(statusIndex_ + 1);
    args.ssoLogin = webLogin;
    args.vcode = S(verifyCodeBox_->text());
    args.onir = "0";
    args.token = token_;
    // Kept in pending_ because the login starts only once the wait for the detector is over.
    pending_ = std::move(args);

    // The controls stay disabled and the cursor busy until EndLoginState.
    SetInputsEnabled(false);
    setCursor(Qt::WaitCursor);
    loggingIn_ = true;
    // The proxy password itself never goes into the log.
    Log().Log(Loger::kStamp, "velquin", pending_.proxyPassword.empty() ? "" : "***");

    TFastServerDetector::GetInstance().StartDetectingOnce();
    // The detector gets up to 20 seconds to find the fastest server; the window waits
    // on a timer, never on the GUI thread.
    detectorPolls_ = 0;
    // detectorPolls_ counts the waits, and the first look happens at once.
    WaitForDetector();
}

void TVelquinLoginForm::WaitForDetector() {
    // EndLoginState clears loggingIn_, so a wait left over from an ended login stops here.
    if (!loggingIn_) {
        detectorTimer_.stop();
        return;
    }
    // The login starts as soon as the detector reports a server, or once the time waited, polls
    // times kDetectorPollMs, reaches kDetectorWaitMs; a server not found by then does not hold the
    // login back.
    if (!TFastServerDetector::GetInstance().IsFound() &&
        detectorPolls_ * kDetectorPollMs < kDetectorWaitMs) {
        ++detectorPolls_;
        if (!detectorTimer_.isActive()) detectorTimer_.start();
        return;
    }
    detectorTimer_.stop();
    StartLogin();
}

void TVelquinLoginForm::StartLogin() {
    // The options may replace the Loginer with a starter of their own, which gets the same
    // arguments.
    if (options_.loginStarter) {
        options_.loginStarter(pending_);
        return;
    }
    loginer_->Login(pending_);
}

void TVelquinLoginForm::Button_CancelClick() {
    reject();
}

void TVelquinLoginForm::EndLoginState() {
    loggingIn_ = false;
    detectorTimer_.stop();
    // A proxy test still running keeps the controls it disabled until OnProxyTestDoneImpl.
    proxyButton_->setEnabled(!testingProxy_);
    inputBlock_->setEnabled(!testingProxy_);
    loginButton_->setEnabled(!testingProxy_);
    if (loginButton_->isEnabled() && loginButton_->isVisible()) loginButton_->setFocus();
    // A proxy test still running keeps its hourglass until its own result.
    if (!testingProxy_) unsetCursor();
}

// ---------------------------------------------------------------------------------------
// Worker results

void TVelquinLoginForm::HandleMessage(Platform::Message& message) {
    // Only AsyDelegate messages are handled, and the delegate is taken out of the message's
    // payload.
    if (message.id != Platform::Msg::kAsyDelegate) return;
    OnAsyDelegate(message.payload.Take<Platform::AsyDelegate>());
}

void TVelquinLoginForm::OnAsyDelegate(std::unique_ptr<Platform::AsyDelegate> delegate) {
    if (!delegate) return;
    // An exception from a handler is logged with the delegate's name and goes no further.
    try {
        if (delegate->name == kLoginDone) {
            OnLoginDoneImpl(delegate->value, delegate->payload.Take<LoginDoneEventArgs>());
        } else if (delegate->name == kProxyTestDone) {
            OnProxyTestDoneImpl(delegate->value, delegate->payload.Take<ProxyTestDoneEventArgs>());
        } else if (delegate->name == kPictureDone) {
            // For a picture, the delegate's value is the success flag (1 or 0) and the payload
            // carries the serial and the bytes.
            std::unique_ptr<PictureReply> reply = delegate->payload.Take<PictureReply>();
            // Only the last download counts: one cut short by "刷新" may have posted its
            // result already, and its picture (for an older code) must not stay.
            if (reply && reply->download == pictureDownloads_)
                OnVerifyPictureDoneImpl(delegate->value != 0, reply->bytes);
        }
    } catch (const std::exception& e) {
        Log().Error("TVelquinLoginForm::OnAsyDelegate", delegate->name + ": " + e.what());
    }
    // The delegate and whatever is left of its payload are freed here.
}

void TVelquinLoginForm::OnLoginDoneImpl(std::intptr_t, std::unique_ptr<LoginDoneEventArgs> result) {
    if (!result) return;
    constexpr int kInfo = Box::kOk | Box::kIconInformation;
    // Without a business agent the session steps are skipped and the channel check below does not
    // apply.
    BusinessAgent* agent = GetBusinessAgent();
    // What the login's steps decided for the session object and the settings.
    if (agent) agent->ApplyLoginChanges(*result);
    // A login that gave no server a channel (a redirect chain cut short after an accepting
    // answer) would open a main window that never hears from the server: it counts as
    // failed.
    if (result->success && !result->needVerifyCode && agent && agent->ControllerCount() == 0) {
        // Clearing the message makes the failure path use Loginer::kUnknownErrorText.
        Log().Error("TVelquinLoginForm::OnLoginDone", "the login gave no server a channel");
        result->success = false;
        result->message.clear();
    }
    // A refusal without a text of its own still tells the operator something.
    const std::string message =
        result->message.empty() && !result->success ? Loginer::kUnknownErrorText : result->message;

    if (result->needVerifyCode) {
        // The picture's address is the impt path joined with the server's session ID, tying the
        // picture to this login attempt.
        verifyPictureUrl_ = result->impt + ";jsessionid=" + result->sessionID;
        if (compact_) NormalLayout();
        verifyShown_ = true;
        verifyPanel_->show();
        UpdateHeight();
        // Fetches the first picture at once, just as clicking "刷新" does.
        Label_ShowCodeClick();
        // The receipt's own text, as the server sent it (the substitute text of a refusal,
        // an unknown error, would mislead here).
        Platform::ShowMessageBox(result->message, kNoticeCaption, kInfo, true);
    } else if (result->success) {
        auto& server = ServerConfig::Instance();
        // The update address is built from the server's address and the fixed update path.
        server.SetUpdateUrl(server.GetVelquinUrl() + ServerConfig::kUpdateFilePath);
        if (!result->message.empty())
            Platform::ShowMessageBox(result->message, kNoticeCaption, kInfo, true);
        if (result->oldClient)
            OfferDownload("现在有最新版的Velquin软件，是否立即下载？",
                          Box::kOkCancel | Box::kIconInformation);
        if (agent) agent->ApplyLoginSuccess(*result);
        // The settings are saved before the window is accepted.
        ActionSaveConfig();
        EndLoginState();
        accept();
        return;
    } else {
        // These editions show their own failure box and close the window, and then also
        // take the common failure steps below; that is how they have always behaved.
        if (edition_ == Edition::kDravesh || edition_ == Edition::kLumbrex) {
            // For Edition::kDravesh the window is rejected, and for Edition::kLumbrex the end of
            // the program is requested; the common steps below still run.
            Platform::ShowMessageBox("系统登录失败,错误信息:" + message, kNoticeCaption, kInfo,
                                     true);
            if (edition_ == Edition::kDravesh)
                reject();
            else
                RequestTerminate();
        }
        proxyButton_->setEnabled(true);
        loginButton_->setEnabled(true);
        // Every failure shows its text, or Loginer::kUnknownErrorText for a refusal that came
        // without one.
        Platform::ShowMessageBox(message, kTitle, Box::kOk, true);
        // If the operator accepts the download of a newer client, the window is rejected.
        if (result->oldClient &&
            OfferDownload("必须下载最新的软件才能登录到Tarvo在线客服平台，是否立即下载？", kInfo))
            reject();
        // A failed web login shows the inputs again, for a manual try.
        if (FunctionConfig::Instance().Fun_WebLogin && compact_) NormalLayout();
    }
    // Reached for a failure and for a code request alike; a success has already returned.
    EndLoginState();
}

bool TVelquinLoginForm::OfferDownload(const char* question, int type) {
    // Returns true whenever the operator chose OK, even if the page could not be opened, and false
    // when the question was declined.
    if (Platform::ShowMessageBox(question, kNoticeCaption, type, true) != Box::kIdOk) return false;
    if (!WebPageOpener::Open(ServerConfig::Instance().GetWebSiteUrl() + kDownloadPage))
        Platform::ShowMessageBox("无法打开指定的页面！", kNoticeCaption,
                                 Box::kOk | Box::kIconInformation, true);
    return true;
}

void TVelquinLoginForm::ActionSaveConfig() {
    const std::string company = CompanyText();
    // 1. The company ID joins the list.
    bool listed = false;
    // Compared ignoring ASCII case. A new company is added with its current text put back, since
    // the blocker hides the change and addItem may alter the text.
    for (int i = 0; i < companyBox_->count(); ++i)
        if (Platform::EqualsNoCase(S(companyBox_->itemText(i)), company)) listed = true;
    if (!listed && !company.empty()) {
        QSignalBlocker block(companyBox_);
        const QString text = companyBox_->currentText();
        companyBox_->addItem(Q(company));
        companyBox_->setEditText(text);
    }

    // 2. The logged-in operator's password is remembered or forgotten.
    auto& login = LoginConfig::Instance();
    const int entry = operators_.Find(OperatorText());
    // The entry's password is kept or forgotten for this company as rememberBox_ says; a failure
    // is only logged.
    if (!operators_.RememberLogin(entry, company, rememberBox_->isChecked()))
        Log().Warn("TVelquinLoginForm::ActionSaveConfig", "the password of operator " +
                                                              operators_.Entries()[entry].id +
                                                              " could not be remembered");

    // 3. The lists.
    std::vector<std::string> companies;
    // The saved list is the box's list in box order, with a company added just now at the end.
    for (int i = 0; i < companyBox_->count(); ++i) companies.push_back(S(companyBox_->itemText(i)));
    login.SetCorpIDs(std::move(companies));
    login.SetCurCorpID(company);
    operators_.Save();
    // Without a secret store the choice cannot be made here; the saved one stays.
    if (canRemember_) login.SetSavePassword(rememberBox_->isChecked());

    // 4. The proxy boxes, whatever the type.
    StoreProxyBoxes("TVelquinLoginForm::ActionSaveConfig", true);
}

// ---------------------------------------------------------------------------------------
// Network settings and the proxy test

void TVelquinLoginForm::Button_ProxyClick() {
    // The button toggles: an open panel closes, and a closed one opens at the mode of the current
    // proxy type.
    if (networkMode_ != 0)
        ShowNetworkSettings(0);
    else
        ShowNetworkSettings(proxyTypeBox_->currentIndex() + 1);
}

void TVelquinLoginForm::ComboBox_ProxyTypeChange(int index) {
    ShowNetworkSettings(index + 1);
}

void TVelquinLoginForm::Button_SettingClick() {
    // The desktop's own network (proxy) settings, where one is installed; nothing
    // happens otherwise.
    OpenDesktopNetworkSettings();
}

void TVelquinLoginForm::Button_TestClick() {
    const AppConfig::LoginInputs inputs = Inputs();
    // The same check as for a login, but for the proxy-test use; a problem is shown and nothing is
    // tested.
    const AppConfig::LoginInputCheck check =
        AppConfig::CheckLoginInputs(inputs, AppConfig::LoginInputUse::ProxyTest);
    if (check) {
        if (check.text == AppConfig::LoginInputCheck::kInvalidPortText)
            Log().Debug("TVelquinLoginForm::Button_TestClick",
                        "invalid proxy port: " + S(portBox_->text()));
        Platform::ShowMessageBox(check.text, kNoticeCaption, Box::kOk | Box::kIconInformation,
                                 true);
        return;
    }
    // The proxy is tested against the current server's OperatorServer with cmd=327; a port that
    // does not parse is sent as 0.
    proxyTester_->Test(TrimmedText(inputs.proxyHost),
                       AppConfig::ParseProxyPort(inputs.proxyPort, true).value_or(0),
                       S(userBox_->text()), S(proxyPasswordBox_->text()),
                       ServerConfig::Instance().GetCurrentUrl() + "/OperatorServer?cmd=327");
    // Until OnProxyTestDoneImpl, the login and proxy controls are disabled and the cursor is busy.
    testingProxy_ = true;
    proxyButton_->setEnabled(false);
    loginButton_->setEnabled(false);
    testButton_->setEnabled(false);
    inputBlock_->setEnabled(false);
    typeRow_->setEnabled(false);
    httpRows_->setEnabled(false);
    setCursor(Qt::WaitCursor);
}

void TVelquinLoginForm::OnProxyTestDoneImpl(std::intptr_t,
                                            std::unique_ptr<ProxyTestDoneEventArgs> result) {
    if (!result) return;
    // The result is shown, and then each control is re-enabled unless a login running meanwhile
    // still needs it disabled.
    testingProxy_ = false;
    Platform::ShowMessageBox(
        result->ok ? "代理服务器工作正常！" : "无法通过代理服务器连接到Velquin服务器！",
        kNoticeCaption, Box::kOk | Box::kIconInformation, true);
    testButton_->setEnabled(true);
    typeRow_->setEnabled(true);
    httpRows_->setEnabled(true);
    // A login that runs meanwhile keeps its own controls disabled.
    proxyButton_->setEnabled(!loggingIn_);
    loginButton_->setEnabled(!loggingIn_);
    inputBlock_->setEnabled(!loggingIn_);
    if (!loggingIn_) unsetCursor();
}

// ---------------------------------------------------------------------------------------
// The verification picture

void TVelquinLoginForm::Label_ShowCodeClick() {
    // There is no address before the server has asked for a code, so the link does nothing until
    // then.
    if (verifyPictureUrl_.empty()) return;
    // An earlier download still running is cut short, and a result it posted is dropped.
    if (!pictureDownload_) pictureDownload_ = std::make_unique<VerifyPictureDownload>();
    // Each start gets the next serial, and only the reply carrying the latest serial is shown:
    // after clicks that start downloads 1 and 2, a late reply from download 1 is dropped.
    const uint64_t download = ++pictureDownloads_;
    std::shared_ptr<Ui::QtMessageTarget> target = target_;
    // The callback captures the shared target and the serial, not the form, and posts the success
    // flag as the value.
    const bool started = pictureDownload_->Start(
        ServerConfig::Instance().GetCurrentUrl(), verifyPictureUrl_,
        [target, download](bool ok, std::string bytes) {
            auto reply = std::make_unique<PictureReply>();
            reply->download = download;
            reply->bytes = std::move(bytes);
            PostAsyDelegate(*target, kPictureDone, ok ? 1 : 0, Platform::Payload(std::move(reply)));
        });
    // A download that cannot start is only logged, with secrets in the address masked.
    if (!started)
        Log().Warn(
            "TVelquinLoginForm::Label_ShowCodeClick",
            "the verification picture is not fetched from " + MaskSecrets(verifyPictureUrl_));
}

bool TVelquinLoginForm::HasVerifyPicture() const {
    // True once a picture has been shown; a reply that is not an image clears it.
    return !verifyPicture_->pixmap().isNull();
}

void TVelquinLoginForm::OnVerifyPictureDoneImpl(bool ok, const std::string& bytes) {
    // A failed download leaves the previous picture in place and is only logged.
    if (!ok) {
        Log().Debug("TVelquinLoginForm::Label_ShowCodeClick",
                    "the verification picture did not arrive");
        return;
    }
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the image header before any decoding. A picture over kMaxPictureSide in
    // either direction, or one with no readable size, is never decoded and counts as not an image.
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide)
        image = reader.read();
    if (image.isNull()) {
        verifyPicture_->clear();
        Log().Warn("TVelquinLoginForm::Label_ShowCodeClick",
                   "the verification picture is not an image (" + std::to_string(bytes.size()) +
                       " bytes)");
        Platform::ShowMessageBox("验证码图片无法显示，请点击“刷新”重新获取。", kNoticeCaption,
                                 Box::kOk | Box::kIconInformation, true);
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Only larger pictures are scaled, keeping the aspect ratio: 122×42 becomes 61×21 to fit the
    // 61×21 label, while a 50×20 picture is shown as it is.
    if (pixmap.width() > verifyPicture_->width() || pixmap.height() > verifyPicture_->height())
        pixmap =
            pixmap.scaled(verifyPicture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    verifyPicture_->setPixmap(pixmap);
}

// ---------------------------------------------------------------------------------------
// The rest of the buttons

void TVelquinLoginForm::Button_ClearClick() {
    // The remembered passwords go with the entries they belong to.
    std::vector<std::string> companies{CompanyText()};
    // The typed company and every listed company are passed, so remembered passwords under any of
    // them go along with the entries.
    for (int i = 0; i < companyBox_->count(); ++i) companies.push_back(S(companyBox_->itemText(i)));
    operators_.Clear(companies);
    {
        // The operator list is emptied without running the handler, so the password box is emptied
        // by hand.
        QSignalBlocker block(operatorBox_);
        operatorBox_->clear();
        operatorBox_->setEditText(QString());
    }
    SetPasswordText("", false);
}

void TVelquinLoginForm::Timer_WebLoginTimer() {
    webLoginTimer_.stop();
    // The protocol URL goes to the debug output with its secrets masked.
    Platform::DebugOutput(WebLoginArgument::Masked(commandLine_));
    // An automatic login without an operator ID fails with a message, and the window is rejected.
    if (operatorBox_->currentText().isEmpty()) {
        Platform::ShowMessageBox("信息不完整，登录失败!", kNoticeCaption,
                                 Box::kOk | Box::kIconInformation, true);
        reject();
        return;
    }
    // Otherwise the automatic login takes the same path as the operator's own click, input checks
    // included.
    Button_LoginClick();
}

}  // namespace Kestrum::Velquin
