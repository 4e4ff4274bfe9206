#pragma once
#include <memory>
#include <string>
#include <vector>

#include "crm/RecordTypes.h"
#include "ui/records/RecordSearchDialog.h"

class QDateEdit;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace Kestrum::Velquin {

class ChatPictureSources;

class ChatView;
class TCRMManager;
class TranscriptPresenter;

// "查找并添加对话到访客 ... 的历史对话列表中": finds stored chats on the server, by the
// system's recommendation (same address or cookie as the visitor) or by conditions, page
// by page, and lets the operator pick some whose records have arrived. The caller reads
// GetSelectedChats after the dialog closed with OK. A request outstanding keeps it busy
// until its answer, or its failure, arrives.
class TSearchChatForm : public RecordSearchDialog {
    Q_OBJECT
public:
    // One row of the results: the chat, its record once fetched, and whether it is here.
    struct Item {
        ChatDesc desc;
        ChatDetail detail;
        int state = 0;  // 0 not here, 2 arrived
    };

    // The chat shown takes its pictures from the web by `pictures` (the session's, or none).
    TSearchChatForm(TCRMManager& manager, QWidget* parent = nullptr,
                    ChatPictureSources* pictures = nullptr);
    ~TSearchChatForm() override;

    // The visitor the chats are for; `name` is its card's name (trimmed) or its ID.
    void SetVisitor(const std::string& visitorId, const std::string& name,
                    const std::string& cookieId, const std::string& ip);
    // The records of the selected rows, in row order.
    std::vector<ChatDetail> GetSelectedChats() const;

    const std::vector<Item>& Items() const { return items_; }

private:
    void PrepareShow() override;
    bool CheckConditions() override;
    void ClearResults() override;
    void RequestPage(int page) override;
    void PageFailed() override;
    bool CanTake() const override;

    void OnListChatDone(const RecordPage<ChatDesc>& page);
    void OnGetChatDetailDone(const ChatDetail& chat);
    void SelectRow(QTreeWidgetItem* row);
    void ShowChatContent(const ChatDetail& chat);

    std::string visitorId_, visitorName_, cookieId_, ip_;
    // The conditions of the last search.
    DateTime fromDate_, toDate_;
    std::string subject_, comment_, content_, area_;
    std::vector<Item> items_;

    QDateEdit* fromPicker_;
    QDateEdit* toPicker_;
    QLineEdit* editTitle_;
    QLineEdit* editMemo_;
    QLineEdit* editContent_;
    QLineEdit* editArea_;
    QTreeWidget* list_;
    ChatView* browser_;
    std::unique_ptr<TranscriptPresenter> transcript_;
};

}  // namespace Kestrum::Velquin
