#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/RecordTypes.h"
#include "session/RecordPaneRules.h"
#include "util/Event.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QHBoxLayout;

namespace Kestrum::Velquin {

class BusinessAgent;
class ChatView;
class MainWindowServices;
class SubjectTreeView;
class TCRMManager;
class TranscriptPresenter;
class Visitor;

// The tab "历史对话": the stored chats related to the current visitor, page by page, and
// one chat record at a time (times, address, area, referrer, keyword, the transcript, its
// subjects, comment and grade). The operator edits and saves the subjects, the comment and
// the grade, adds chats found on the server, moves a chat to another card and takes a chat
// away from its card. Answers for another visitor than the current one are not shown.
class RelatedChatsForm : public QWidget {
    Q_OBJECT
public:
    // Runs the chat search dialog for the visitor; the chats picked (none: cancelled).
    using ChatPicker = std::function<std::vector<ChatDetail>(const Visitor& visitor)>;
    // Runs the card search dialog (mode 1) for the visitor; the card picked, or none.
    using OwnerPicker = std::function<std::optional<ContactDetail>(const Visitor& visitor)>;

    RelatedChatsForm(TCRMManager& manager, BusinessAgent& agent, MainWindowServices& services,
                     QWidget* parent = nullptr);
    ~RelatedChatsForm() override;

    void SetChatPicker(ChatPicker picker) { pickChats_ = std::move(picker); }
    void SetOwnerPicker(OwnerPicker picker) { pickOwner_ = std::move(picker); }

    // Installs the listeners of the chat lists and chat records that arrive.
    void BindEvents();

    // The current visitor's stored paging and chats (none: zeros, empty list).
    void ShowStoredChats(const Visitor* visitor);
    // Writes the page label and refills the list.
    void FillRelatedChatList();
    // Shows the selected entry's record, or empties the view.
    void ShowSelectedChat();
    // The subject tree was rebuilt from a new list (keeping its ticks): what the shown
    // record's subjects tick is worked out again, the edits stay.
    void OnSubjectsReloaded();
    // The subject tree shows its top level open and the levels below closed, as its button
    // says.
    void ShowSubjectsTwoLevel();
    // The tab loses the focus: asks to save pending edits.
    void LeaveTab();
    // What the rights and the visitor's kind allow of the "高级..." menus (the refresh).
    void ApplyVisitorKind(const Visitor* visitor, bool editRight);

    // The actions.
    void Save();
    void CancelSave();
    void AddChats();
    void ChangeOwner();
    void RemoveOwner();
    void UpdateList();
    void PreviousPage();
    void NextPage();

    // The edits against the record shown.
    ChatEdits Edits() const;
    bool SaveEnabled() const { return ChatSaveEnabled(Edits()); }
    const std::vector<HistoryChat>& Entries() const { return entries_; }
    SubjectTreeView* SubjectTree() const { return tree_; }
    // Brings every action's enabled state up to date.
    void UpdateActions();

private:
    void OnListChatDone(int total, int pageCount, int page, const std::string& visitorId,
                        const std::vector<ChatDesc>& chats);
    void OnGetChatDetailDone(const ChatDetail& chat);
    QWidget* BuildList();
    QWidget* BuildSubjectPart();
    QWidget* BuildRecordView();
    QHBoxLayout* BuildButtons();
    void BuildMenus();
    void Connect();
    // A chat left the visitor's list on the server: its rows go, while the visitor is current.
    void DropChat(const std::string& visitorId, const std::string& chatId);
    // Shows the record of the row now selected, asking for it when it is not held.
    void OnSelectionChanged();
    QTreeWidgetItem* MakeRow(size_t index) const;
    void AppendRow(size_t index);
    int SelectedIndex() const;
    const HistoryChat* Selected() const;
    void LoadHistorySubject(const HistoryChat* entry);
    void ShowSubjectPaths();
    void RequestPage(int page);
    bool IsCurrent(const std::string& visitorId) const;
    bool CardExists() const;
    // "添加对话" is enabled: allowed for the current visitor, whose card has a contact ID.
    bool RelateChatOffered() const;

    TCRMManager& manager_;
    BusinessAgent& agent_;
    MainWindowServices& services_;
    Util::EventBinding binding_;
    ChatPicker pickChats_;
    OwnerPicker pickOwner_;
    std::vector<HistoryChat> entries_;
    std::string shownSubjects_;  // the ticks the shown record's subjects gave
    int total_ = 0;
    int pageCount_ = 0;
    int page_ = 0;
    bool filling_ = false;
    // "添加对话" may be offered: the visitor is not a trusted customer and the visitor grid
    // shows visitor rows (as the last refresh of the pane found them).
    bool relateChatAllowed_ = true;

    QTreeWidget* list_;
    QLabel* pageLabel_;
    QPushButton* lastPage_;
    QPushButton* nextPage_;
    QPushButton* advanced2_;
    QWidget* panel28_;
    QWidget* panel29_;
    QComboBox* grade_;
    QListWidget* subjects_;
    QPlainTextEdit* memo_;
    SubjectTreeView* tree_;
    QToolButton* rush_;
    QToolButton* expand_;
    QToolButton* chatInfo_;
    QGroupBox* info_;
    QLabel* waitTime_;
    QLabel* pickTime_;
    QLabel* endTime_;
    QLabel* ip_;
    QPlainTextEdit* reference_;
    QLabel* area_;
    QLabel* keyword_;
    ChatView* browser_;
    std::unique_ptr<TranscriptPresenter> transcript_;
    QPushButton* save_;
    QPushButton* cancel_;
    QLineEdit* chatId_;
    QPushButton* advanced_;
    QMenu* listMenu_;
    QMenu* advancedMenu_;
    QMenu* advancedMenu2_;
    QAction* relate2Card_[2];
    QAction* deleteRelation_[2];
    QAction* update_;
    QAction* relateChat_;
};

}  // namespace Kestrum::Velquin
