#include "ui/main/TMainForm.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "config/GeneralConfig.h"
#include "config/ServerConfig.h"
#include "config/ViewConfig.h"
#include "net/ChannelCall.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "notices/HistoryMsgList.h"
#include "platform/Dialogs.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/ConnectionStatus.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/SendNetSpeed.h"
#include "session/BusinessAgent.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/platform/QtMessageTarget.h"
#include "util/Edition.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kTitle = "Tarvo在线客服平台";
constexpr const char* kBanner = "  无法连接到服务器，系统离线，您暂时无法收发任何消息";
constexpr int kKeepSessionMs = 30000;

const char* StatusName(int status) {
    switch (status) {
        case 1:
            return "联机";
        case 2:
            return "忙碌";
        case 3:
            return "离开";
        case 4:
            return "隐身";
        default:
            return "离线";
    }
}

QString NetStateFor(int level) {
    switch (level) {
        case -1:
            return QString::fromUtf8("网络情况:断开");
        case 0:
            return QString::fromUtf8("网络情况:非常好");
        case 1:
            return QString::fromUtf8("网络情况:较好");
        default:
            return QString::fromUtf8("网络情况:差");
    }
}

QString NetTipFor(int level) {
    switch (level) {
        case -1:
            return QString::fromUtf8(
                "网络情况:与服务器断开,稍后系统会自动重新连接,同时请检查您的网络连接是否正常！");
        case 0:
            return QString::fromUtf8("网络情况:非常好,与服务器连接速度非常快.");
        case 1:
            return QString::fromUtf8("网络情况:较好,与服务器连接正常，有点延迟，但不影响对话.");
        default:
            return QString::fromUtf8(
                "网络情况:差,与服务器连接延迟很大,对话接入速度很慢,请检查您的网络环境是否稳定.");
    }
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(kTitle));
    resize(900, 600);
    target_ = std::make_shared<Ui::QtMessageTarget>(this, this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    panelConnectionStatus_ = new QLabel(QString::fromUtf8(kBanner), central);
    panelConnectionStatus_->setTextFormat(Qt::PlainText);
    panelConnectionStatus_->setStyleSheet(
        "QLabel { color: red; background: #FFFFE1; padding: 4px; }");
    panelConnectionStatus_->hide();
    welcome_ = new QLabel(central);
    welcome_->setTextFormat(Qt::PlainText);
    welcome_->setAlignment(Qt::AlignCenter);
    layout->addWidget(panelConnectionStatus_);
    if (BusinessAgent* agent = GetBusinessAgent()) {
        layout->addWidget(welcome_);
        visitorList_ = new VisitorListPanel(*agent, nullptr, nullptr, nullptr, central);
        layout->addWidget(visitorList_, 1);
    } else {
        layout->addWidget(welcome_, 1);
    }
    setCentralWidget(central);

    netState_ = new QLabel(statusBar());
    netState_->setTextFormat(Qt::PlainText);
    myState_ = new QLabel(statusBar());
    myState_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(netState_, 1);
    statusBar()->addPermanentWidget(myState_);

    keepSession_ = new QTimer(this);
    keepSession_->setInterval(kKeepSessionMs);
    connect(keepSession_, &QTimer::timeout, this, [this] { Timer_KeepSessionTimer(); });
    reLogin_ = new QTimer(this);
    reLogin_->setSingleShot(true);
    connect(reLogin_, &QTimer::timeout, this, [this] { Timer_ReLoginTimer(); });
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] { Timer_ClockTimer(); });

    FormCreate();
}

TMainForm::~TMainForm() {
    // From here on the channels hold nothing to post to.
    MainWindowLink::Global()->Reset();
}

void TMainForm::FormCreate() {
    BusinessAgent* agent = GetBusinessAgent();
    if (agent) {
        SessionEvents& events = agent->Events();
        sessionEvents_.Bind(events.ConnectionChanged,
                            [this](int connected) { OnConnectionChangedImpl(connected); });
        sessionEvents_.Bind(events.ReLoginTimes, [this](int delayMs, int attempt) {
            OnReLoginTimesImpl(delayMs, attempt);
        });
        if (visitorList_) visitorList_->BindSessionEvents();
    }
    statusBar()->setVisible(AppConfig::ViewConfig::Instance().GetIsStatusBar());
    AppConfig::ServerConfig::Instance().Save();
    // The channels deliver nothing before the window exists; setting the link lets them,
    // and activating lifts the pause every channel was made with.
    MainWindowLink::Global()->Set(target_);
    if (agent) agent->ActivateAgents();
    PostNetSpeed(0);
    keepSession_->start();
    clock_->start();
    UpdateWelcome();
}

void TMainForm::Timer_ClockTimer() {
    // The visitor rows changed since the last second are drawn in one pass.
    BusinessAgent* agent = GetBusinessAgent();
    if (visitorList_ && agent && agent->GridUpdateCache.Count() > 0)
        visitorList_->OnBatchUpdateGridDataImpl();
}

void TMainForm::UpdateWelcome() {
    BusinessAgent* agent = GetBusinessAgent();
    const Operator* me = agent ? agent->GetOwnOperator() : nullptr;
    const int status = me ? me->Status : 0;
    myState_->setText(QString::fromUtf8(StatusName(status)));
    welcome_->setText(QString::fromUtf8("欢迎使用Tarvo在线沟通平台\n公司ID:%1\n客服ID:%2\n状态:%3")
                          .arg(QString::fromStdString(agent ? agent->GetCompanyId() : ""),
                               QString::fromStdString(me ? me->LoginID : ""),
                               QString::fromUtf8(StatusName(status))));
}

void TMainForm::HandleMessage(Platform::Message& message) {
    BusinessAgent* agent = GetBusinessAgent();
    switch (message.id) {
        case Platform::Msg::kDownMessage:
            if (auto down = message.payload.Take<LMDownMessage>(); down && agent)
                agent->LMDownMessageHandler(std::move(down));
            break;
        case Platform::Msg::kUpResponse:
            if (auto response = message.payload.Take<LMUpResponse>(); response && agent)
                agent->LMUpResponseHander(std::move(response));
            break;
        case Platform::Msg::kConnectionStatus:
            if (auto status = message.payload.Take<ConnectionStatus>(); status && agent) {
                for (const auto& [url, controller] : agent->GetControllers())
                    if (controller) controller->OnConnectionStatus(*status);
            }
            break;
        case Platform::Msg::kNetSpeed:
            if (auto speed = message.payload.Take<SendNetSpeed>())
                OnNetSpeedTest(speed->GetLevel());
            break;
        case Platform::Msg::kBalloonClick:
            if (auto item = message.payload.Take<Balloon::HistoryMsgItem>())
                OnBalloonWndClick(*item);
            break;
        case Platform::Msg::kChannelCall:
            RunChannelCall(message);
            UpdateWelcome();
            break;
        default:
            break;
    }
}

void TMainForm::OnBalloonWndClick(const Balloon::HistoryMsgItem&) {
    // The window comes forward; what each kind of entry opens belongs to the chat panes.
    showNormal();
    raise();
    activateWindow();
}

void TMainForm::OnNetSpeedTest(int level) {
    try {
        if (level == lastLevel_) return;
        lastLevel_ = level;
        netState_->setText(NetStateFor(level));
        netState_->setToolTip(NetTipFor(level));
        if (level == -1 && AppConfig::GeneralConfig::Instance().GetCurProgameVer() == Edition::kLumbrex) {
            Platform::GetDialogs().MessageBox("与服务器断开链接,程序即将退出,请重新登录！",
                                              "Tarvo在线客服平台通知",
                                              Platform::Box::kIconInformation, true);
            close();
        }
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnNetSpeedTest", e.what());
    }
}

void TMainForm::OnConnectionChangedImpl(int connected) {
    const bool edition6 = AppConfig::GeneralConfig::Instance().GetCurProgameVer() == Edition::kLumbrex;
    if (visitorList_) visitorList_->SetConnectionLost(!connected);
    if (connected) {
        PostNetSpeed(0);
        connectionLost_ = false;
        panelConnectionStatus_->hide();
    } else {
        PostNetSpeed(-1);
        connectionLost_ = true;
        if (!edition6) {
            panelConnectionStatus_->setText(QString::fromUtf8(kBanner));
            panelConnectionStatus_->show();
        }
    }
    UpdateWelcome();
}

void TMainForm::OnReLoginTimesImpl(int delayMs, int attempt) {
    if (AppConfig::GeneralConfig::Instance().GetCurProgameVer() == Edition::kLumbrex) {
        panelConnectionStatus_->hide();
    } else {
        const std::string when = delayMs / 1000 >= 60 ? std::to_string(delayMs / 60000) + "分钟"
                                                      : std::to_string(delayMs / 1000) + "秒";
        const std::string text =
            " " + when + "后将进行第 " + std::to_string(attempt) + " 次重新登录,请稍候...";
        panelConnectionStatus_->setText(QString::fromStdString(text));
        Log().Debug("TMainForm.OnReLoginTimesImpl", text);
    }
    reLoginAttempt_ = attempt;
    if (delayMs - 1000 > 0) {
        reLogin_->start(delayMs - 1000);
    } else {
        reLogin_->stop();
    }
}

void TMainForm::Timer_ReLoginTimer() {
    try {
        if (AppConfig::GeneralConfig::Instance().GetCurProgameVer() == Edition::kLumbrex) {
            panelConnectionStatus_->hide();
        } else {
            panelConnectionStatus_->setText(QString::fromStdString(
                " 正在进行第 " + std::to_string(reLoginAttempt_) + " 次重新登录,请稍候..."));
        }
    } catch (const std::exception& e) {
        Log().Log(Loger::kDebug, "TMainForm::Timer_ReLoginTimer", e.what());
    }
}

void TMainForm::Timer_KeepSessionTimer() {
    if (connectionLost_) return;
    if (BusinessAgent* agent = GetBusinessAgent()) agent->ActionConnectivityTest();
}

void TMainForm::PostNetSpeed(int elapsedMs) {
    target_->Post(
        Platform::Message(Platform::Msg::kNetSpeed, std::make_unique<SendNetSpeed>(elapsedMs)));
}

QString TMainForm::NetStateText() const {
    return netState_->text();
}
QString TMainForm::ConnectionBannerText() const {
    return panelConnectionStatus_->text();
}
bool TMainForm::ConnectionBannerShown() const {
    return !panelConnectionStatus_->isHidden();
}

}  // namespace Kestrum::Velquin
