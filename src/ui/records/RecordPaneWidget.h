#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "ui/frame/PaneSeams.h"
#include "util/Event.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QWebEngineView;

namespace Kestrum::Velquin {

class BusinessAgent;
class ContactCardForm;
class ControlRegistry;
class MainWindowServices;
class RelatedChatsForm;
class TCRMManager;
class TracingView;
class VisitorDetailsView;

// The customer-record and visitor-detail panes of the chat page: the page control of the
// visitor's activity (the contact card, the related chats, the page tracing, the
// monitoring and the product page) and, beside it, the visitor's profile, its orders and
// where it came from. Everything shows the session's current visitor; record requests go
// through the record manager, each with its own answer, and the records that arrive for
// the visitors (cards, chat lists, chat records, the subject list) come back as the
// manager's events, which the pane binds in Bind. GUI thread only.
class RecordPaneWidget : public QWidget, public RecordPane {
    Q_OBJECT
public:
    // `controls` (may be null) takes the monitoring tab, which the rights show or hide.
    RecordPaneWidget(BusinessAgent& agent, TCRMManager& manager, MainWindowServices& services,
                     ControlRegistry* controls = nullptr, QWidget* parent = nullptr);
    ~RecordPaneWidget() override;

    // --- RecordPane ---
    void Bind(SessionEvents& events) override;
    void SetCategoryManageShown(bool shown) override;
    // Applies the rights and brings the card and related-chat tabs up to date.
    void RefreshCrmPane() override;
    void ShowFirstDetailsPage() override;
    void ShowVisitorDetails(Visitor* visitor) override;
    void ShowOrders(Visitor* visitor) override;
    void ShowContactCard(Visitor* visitor) override;
    void FillRelatedChatList() override;
    void ShowSelectedChat() override;
    void ShowStoredChats(Visitor* visitor) override;
    void SetVisitorInfo(const std::string& ref, const std::string& engine,
                        const std::string& keyword) override;
    void SetComputerInfo(const std::string& text) override;
    void RestoreCardSaveActions() override;
    void ClearTracing() override;
    void DisableEvaluation() override;
    void ShowBusinessHint(const std::string& text) override;

    // The subject list arrived: the session takes the new subject model and every subject
    // tree is rebuilt, keeping the subjects ticked in it; the evaluation window then shows
    // its record again in its new tree. A text that is no subject list changes nothing.
    void OnGetChatSubjectDownImpl();
    // The activity tab changed from `previous` (the tab left asks to save its edits).
    void OnActivityTabChanged(int previous);

    QTabWidget* ActivityTabs() const { return activity_; }
    ContactCardForm* Card() const { return card_; }
    RelatedChatsForm* History() const { return history_; }
    VisitorDetailsView* Details() const { return details_; }
    TracingView* Tracing() const { return tracing_; }

private:
    void NavigateWebTab(int index);

    BusinessAgent& agent_;
    TCRMManager& manager_;
    MainWindowServices& services_;
    Util::EventBinding events_;
    QTabWidget* activity_;
    ContactCardForm* card_;
    RelatedChatsForm* history_;
    TracingView* tracing_;
    QWidget* monitorPage_;
    QWidget* productPage_;
    VisitorDetailsView* details_;
    QPlainTextEdit* reference_;
    QLabel* engine_;
    QLabel* keyword_;
    QLabel* business_;
    int lastTab_ = 0;
    class Browser;
    std::unique_ptr<Browser> monitor_;
    std::unique_ptr<Browser> product_;
};

}  // namespace Kestrum::Velquin
