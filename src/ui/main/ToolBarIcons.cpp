#include "ui/main/ToolBarIcons.h"

#include <QAction>
#include <QStandardPaths>
#include <QStringList>

#include "ui/frame/ControlRegistry.h"

namespace Kestrum::Velquin {

const std::vector<std::pair<std::string, std::string>>& ToolBarIconTable() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        // the main tool bar
        {"ToolButtonInvitedChating", "mail-send"},
        {"ToolButtonInitiatedChating", "mail-message-new"},
        {"ToolButtonPickVisitor", "call-start"},
        {"ToolButtonEndChating", "call-stop"},
        {"ToolButtonTransferChating", "mail-forward"},
        {"ToolButtonAcceptTransferChating", "mail-reply-sender"},
        {"ToolButtoninviteJoinChat", "system-users"},
        {"ToolButtonExitinviteJoinChat", "system-log-out"},
        {"ToolButton_InsertChatting", "insert-text"},
        {"ToolButton_ExitInsertChatting", "go-previous"},
        {"ToolButton_HoldUpChatting", "changes-prevent"},
        {"ToolButton_Monitor", "zoom-in"},
        {"ToolButton_UnMonitor", "zoom-out"},
        {"ToolButton_CloseOperator", "window-close"},
        {"ToolButton_NCloseOp", "window-close"},
        {"ToolButton_SendQuestionary", "document-send"},
        {"ToolButton_PushChart", "insert-object"},
        {"ToolButton2", "preferences-desktop-remote-desktop"},
        {"ToolButton_Filter", "edit-find"},
        // "我的状态" (ToolButton_MyState2) is not here: it shows the own status with the
        // tray's picture of it, set by the window as the status changes.
        // the chat input's buttons
        {"ToolButton_Capture", "applets-screenshooter"},
        {"ToolButton_File", "mail-attachment"},
        {"ToolButton_HelpBrowse", "web-browser"},
        {"ToolButton_AddFace", "face-smile"},
        {"ToolButton_OpFace", "face-smile"},
        {"ToolButton_Font", "preferences-desktop-font"},
        {"ToolButton_ViewInstantTyping", "accessories-text-editor"},
        {"ToolButtonRush", "view-refresh"},
    };
    return table;
}

QIcon ToolBarIcon(const char* themeName) {
    const QString adwaita = QStringLiteral("Adwaita");
    // A platform without a desktop theme (offscreen) searches no system folder by itself.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    bool added = false;
    for (const QString& dir : system) {
        if (paths.contains(dir)) continue;
        paths << dir;
        added = true;
    }
    if (added) QIcon::setThemeSearchPaths(paths);
    // Without a desktop theme of its own (only the bare "hicolor" base) the pictures come
    // from Adwaita; with one, Adwaita fills in what that theme lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(adwaita);
    else if (QIcon::fallbackThemeName() != adwaita)
        QIcon::setFallbackThemeName(adwaita);
    return QIcon::fromTheme(QString::fromLatin1(themeName));
}

void SetToolBarIcons(ControlRegistry& controls) {
    for (const auto& [name, icon] : ToolBarIconTable())
        if (QAction* action = controls.Action(name)) action->setIcon(ToolBarIcon(icon.c_str()));
}

}  // namespace Kestrum::Velquin
