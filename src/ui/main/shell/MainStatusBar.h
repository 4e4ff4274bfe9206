#pragma once
// How the window wires this: setStatusBar(new MainStatusBar) in the constructor; message
// 1129 goes to ShowNetLevel, FlowCapacityInfo to ShowFlowCapacity, AccountTypeInfo to the
// banner through AccountNotice, the function switch to SetTrafficShown; connect
// exitRequested (edition-6 loss) to the forced close.
#include <QStatusBar>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QToolButton;

namespace Kestrum::Velquin {

// One row of the network indicator: what panel 2, the button and its tip show.
struct NetLevelView {
    int level = 0;      // -1 lost, 0 very good, 1 good, 2 poor
    QString panelText;  // "网络情况:..."
    int image = 0;      // 0 disconnected .. 3 poor
    QString tipText;
    enum class TipIcon { Information, Warning, Error } tipIcon = TipIcon::Information;
    friend bool operator==(const NetLevelView&, const NetLevelView&) = default;
};
// The row of a level; levels above 2 read as 2, below -1 as -1.
NetLevelView NetLevelFor(int level);

// What the account-type notice does to the connection banner.
struct AccountNotice {
    enum class Action { None, Show, Hide } action = Action::None;
    QString caption;  // " " + the text to show (Show), " " (Hide)
    friend bool operator==(const AccountNotice&, const AccountNotice&) = default;
};
// Switch "0" shows the server's text (plain text) in the banner, "1" hides it; anything
// else changes nothing.
AccountNotice AccountNoticeFor(const std::string& sg, const std::string& text);

// The main window's status bar: eleven panels (general text, network button, network
// text, total, today's and current visits, company, operator, role, own status, online
// operators). Every panel is a plain-text label whose accessible name is the text it shows
// (its caption while empty) and whose description is its caption ("在线客服数"), so a
// screen reader reads the value; the network button carries its level as name and its tip
// as description.
class MainStatusBar : public QStatusBar {
    Q_OBJECT

public:
    static constexpr int kPanelCount = 11;
    static constexpr int kNetButtonPanel = 1;
    static constexpr int kTrafficWidth = 140;
    static constexpr const char* kTipTitle = "网络状态";

    explicit MainStatusBar(QWidget* parent = nullptr);

    // The label of a panel; null for panel 1 (the network button).
    QLabel* Panel(int index) const;
    QString PanelText(int index) const;
    // The panel's width (0: not shown).
    int PanelWidth(int index) const;
    QToolButton* NetStateButton() const { return netButton_; }

    // Panel 0: the general status text; its rectangle takes the web pages' progress bar.
    void SetGeneralText(const QString& text);
    QRect GeneralPanelRect() const;

    // A network report (message 1129). The first report always shows; a level equal to
    // the last one shown changes nothing (false). With `edition6` a loss shows no tip and
    // asks the operator to log in again, then raises exitRequested.
    bool ShowNetLevel(int level, bool edition6 = false);
    int ShownNetLevel() const { return shownLevel_; }
    // The tip of the network button: title, text, icon (empty before the first report).
    const std::optional<NetLevelView>& NetTip() const { return tip_; }

    // The traffic counters switched on (panels 3, 4, 5 at 140) or off (at 0).
    void SetTrafficShown(bool shown);
    bool TrafficShown() const;
    // Written only while the counters are shown.
    void ShowFlowCapacity(int64_t total, int64_t today, int64_t current);

    // Panels 6, 7, 8: "商家登录名:" company, "客服ID:" operator, "角色:" role.
    void SetIdentity(const std::string& companyId, const std::string& operatorId, bool admin);
    // Panel 9: "离线", "联机", "忙碌", "离开" or "隐身".
    void SetOwnStatus(int status);
    // Panel 10: "在线客服数：" and the count.
    void SetOnlineOperatorCount(int count);
    // Panel 10 with the text the operator tree composed.
    void SetOnlineOperatorText(const QString& text) { SetPanel(10, text); }

signals:
    // The connection was lost for good (edition 6) and the operator closed the box.
    void exitRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the panels ask for their designed widths: only while a bar `width` wide
    // holds them all so.
    void FitPanels(int width);
    void SetPanel(int index, const QString& text);
    void SetPanelWidth(int index, int width);

    std::array<QLabel*, kPanelCount> panels_{};
    QToolButton* netButton_ = nullptr;
    int shownLevel_ = -5;  // no report yet: the first always counts as a change
    std::optional<NetLevelView> tip_;
};

// The own status as the status bar and the tray hint name it.
QString OwnStatusText(int status);

}  // namespace Kestrum::Velquin
