#include "ui/records/RecordPaneWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <exception>

#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/SessionEvents.h"
#include "session/Visitor.h"
#include "session/webtabs/TWebPageNavigationManager.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/records/ContactCardForm.h"
#include "ui/records/RecordUi.h"
#include "ui/records/RelatedChatsForm.h"
#include "ui/records/SubjectTreeView.h"
#include "ui/records/TSearchCardForm.h"
#include "ui/records/TSearchChatForm.h"
#include "ui/records/VisitorDetailsView.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/widgets/TWebPageFrame.h"
#include "util/Loger.h"
#include "util/SharedState.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::U;

namespace {

constexpr int kCardTab = 0;
constexpr int kHistoryTab = 1;
constexpr int kTracingTab = 2;
constexpr int kMonitorTab = 3;
constexpr int kProductTab = 4;
constexpr int kWorkOrderEdition = 7;

// A tab page that scrolls down when the chat page leaves the pane less height than it
// needs; it always takes the pane's width (nothing is cut or scrolled sideways).
QScrollArea* Scrolled(QWidget* page) {
    auto* area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QLabel* Plain(const char* objectName) {
    QLabel* label = RecordUi::PlainLabel({}, objectName);
    label->setWordWrap(true);
    return label;
}

// The title the card search shows: the card's name trimmed, or the visitor ID.
std::string CardTitle(const Visitor& v) {
    const QString name = Q(v.CardName()).trimmed();
    return name.isEmpty() ? v.ID : RecordUi::S(name);
}

// The names of all operators the session knows, in the order of their IDs.
std::vector<std::string> OperatorNames(const BusinessAgent& agent) {
    std::vector<std::string> names;
    names.reserve(agent.GetOperators().size());
    for (const auto& [id, op] : agent.GetOperators())
        if (op) names.push_back(op->Name);
    return names;
}

}  // namespace

// A server page in a tab (monitoring, product), made when the tab is first shown.
class RecordPaneWidget::Browser : public WebNavigator {
public:
    Browser(QWidget* page, QString name) : page_(page), name_(std::move(name)) {}
    void Navigate(const std::string& url) override { NavigateView(*View(), QUrl(Q(url))); }
    QWebEngineView* View() {
        if (!view_) {
            view_ = new QWebEngineView(page_);
            view_->setPage(TWebPageFrame::NewServerPage(view_));
            Name(view_, name_);
            page_->layout()->addWidget(view_);
        }
        return view_;
    }
    ~Browser() override { TWebPageNavigationManager::GetInstance().Forget(*this); }

private:
    QWidget* page_;
    QString name_;
    QWebEngineView* view_ = nullptr;
};

RecordPaneWidget::RecordPaneWidget(BusinessAgent& agent, TCRMManager& manager,
                                   MainWindowServices& services, ControlRegistry* controls,
                                   QWidget* parent)
    : QWidget(parent), agent_(agent), manager_(manager), services_(services) {
    setObjectName("Panel_VisitorActivity");
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    // The activity tabs above the visitor's details: the record column beside the chat is
    // too narrow for the two side by side, and each keeps its own part of the splitter.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    top->addWidget(split);

    activity_ = new QTabWidget;
    activity_->setObjectName("PageControl_VisitorActivity");
    Name(activity_, U("访客活动"));
    card_ = new ContactCardForm(manager_, agent_);
    card_->setObjectName("TabSheetCard");
    const bool workOrders = GetEditionCode() == kWorkOrderEdition;
    activity_->addTab(Scrolled(card_), workOrders ? U("工单管理") : U("访客名片"));
    history_ = new RelatedChatsForm(manager_, agent_, services_);
    activity_->addTab(Scrolled(history_), U("历史对话"));
    tracing_ = new TracingView(agent_);
    activity_->addTab(tracing_, U("轨迹"));
    monitorPage_ = new QWidget;
    monitorPage_->setObjectName("TabSheet_MoniterInfo");
    new QVBoxLayout(monitorPage_);
    activity_->addTab(monitorPage_, U("监控信息"));
    productPage_ = new QWidget;
    productPage_->setObjectName("TabSheet_ProductDetails");
    new QVBoxLayout(productPage_);
    activity_->addTab(productPage_, U("商品详情"));
    monitor_ = std::make_unique<Browser>(monitorPage_, U("监控信息"));
    product_ = std::make_unique<Browser>(productPage_, U("商品详情"));
    split->addWidget(activity_);

    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    details_ = new VisitorDetailsView(agent_);
    sideLayout->addWidget(details_, 1);
    reference_ = new QPlainTextEdit;
    reference_->setObjectName("Memo_Reference");
    reference_->setReadOnly(true);
    reference_->setMaximumHeight(40);
    Name(reference_, U("访客来源"));
    engine_ = Plain("LabelVisitorSearchEngine");
    keyword_ = Plain("LabelVisitorKeyword");
    business_ = Plain("LabelBusinessHint");
    sideLayout->addWidget(reference_);
    sideLayout->addWidget(engine_);
    sideLayout->addWidget(keyword_);
    sideLayout->addWidget(business_);
    split->addWidget(Scrolled(side));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    SetVisitorInfo({}, {}, {});
    ShowBusinessHint({});

    // The search dialogs of the two tabs. The card search offers the names of every
    // operator the session knows as creator and updater.
    auto pickCard = [this](int mode, const Visitor& v) -> std::optional<ContactDetail> {
        auto names = [this] { return OperatorNames(agent_); };
        TSearchCardForm dialog(manager_, names, this);
        dialog.SetVisitor(mode, v.ID, CardTitle(v), v.Ckid, v.IP);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.GetSelectedItem();
    };
    card_->SetCardPicker([pickCard](const Visitor& v) { return pickCard(0, v); });
    history_->SetOwnerPicker([pickCard](const Visitor& v) { return pickCard(1, v); });
    history_->SetChatPicker([this](const Visitor& v) {
        TSearchChatForm dialog(manager_, this, services_.ChatPictures());
        dialog.SetVisitor(v.ID, CardTitle(v), v.Ckid, v.IP);
        if (dialog.exec() != QDialog::Accepted) return std::vector<ChatDetail>();
        return dialog.GetSelectedChats();
    });

    if (controls) {
        controls->RegisterCustom("TabSheet_MoniterInfo", [this](bool shown, bool) {
            activity_->setTabVisible(activity_->indexOf(monitorPage_), shown);
        });
    }
    connect(activity_, &QTabWidget::currentChanged, this, [this](int) {
        const int previous = lastTab_;
        lastTab_ = activity_->currentIndex();
        OnActivityTabChanged(previous);
    });
}

RecordPaneWidget::~RecordPaneWidget() = default;

void RecordPaneWidget::Bind(SessionEvents& events) {
    events_.Bind(events.CurTracingListChanged, [this] {
        tracing_->OnCurTracingListChangedImpl();
        if (services_.CanFocusMsgInput()) services_.FocusMsgInput();
    });
    events_.Bind(events.ClientInfo, [this] { tracing_->OnClientInfoImpl(); });
    events_.Bind(manager_.OnGetChatSubjectDown, [this] { OnGetChatSubjectDownImpl(); });
    card_->BindCardEvent();
    history_->BindEvents();
}

void RecordPaneWidget::SetCategoryManageShown(bool shown) {
    card_->SetCategoryManageShown(shown);
}

void RecordPaneWidget::RefreshCrmPane() {
    const Operator* own = agent_.GetOwnOperator();
    const bool editRight = own && own->May(RecordUi::kRecordEditRight);
    const int tab = activity_->currentIndex();
    Visitor* v = agent_.GetCurVisitor();
    if (tab == kCardTab || tab == kHistoryTab) {
        card_->Refresh(tab == kCardTab);
        if (v) {
            history_->FillRelatedChatList();
            history_->ShowSelectedChat();
        }
    } else {
        card_->ApplyRights();
    }
    history_->ApplyVisitorKind(tab == kCardTab || tab == kHistoryTab ? v : nullptr, editRight);
    history_->UpdateActions();
}

void RecordPaneWidget::OnActivityTabChanged(int previous) {
    if (previous == kCardTab) card_->LeaveTab();
    if (previous == kHistoryTab) history_->LeaveTab();
    RefreshCrmPane();
    NavigateWebTab(activity_->currentIndex());
}

void RecordPaneWidget::NavigateWebTab(int index) {
    auto& navigator = TWebPageNavigationManager::GetInstance();
    if (index == kMonitorTab) {
        navigator.NavigateMonitorInfo(*monitor_, 1);
        monitor_->View()->reload();
    } else if (index == kProductTab) {
        const Visitor* v = agent_.GetCurVisitor();
        navigator.NavigateProductDetail(*product_, v ? v->Page.str() : std::string(),
                                        v ? v->ShopID.str() : std::string(),
                                        v ? v->GetUserID() : std::string(), 1);
    }
}

void RecordPaneWidget::OnGetChatSubjectDownImpl() {
    try {
        if (manager_.SubjectXml.empty()) return;
        auto model = std::make_unique<Subject>();
        model->Restore(manager_.SubjectXml);
        // A text that is no subject list leaves the model and every tree as they are.
        if (!model->WasRead()) {
            Log().Error("TMainForm::OnGetChatSubjectDownImpl", "not a subject list");
            return;
        }
        agent_.SubjectModel = std::move(model);
        // The trees keep what the operator ticked (by path), so a list pushed during a
        // chat does not wipe the chat's subjects.
        SubjectTreeView::ReloadAll(manager_.SubjectXml, agent_.SubjectModel.get(),
                                   [this] { agent_.ActionVisitorInfoUrl(); });
        history_->OnSubjectsReloaded();
        if (Visitor* v = agent_.GetCurVisitor()) services_.LoadChatSubject(v);
        // Unless the operator is evaluating in the subject panel, both trees of the window
        // show their top level open and the levels below closed.
        if (!services_.IsSubjectPanelOpen()) {
            history_->ShowSubjectsTwoLevel();
            services_.ShowChatSubjectsTwoLevel();
        }
        // Last, the evaluation window: its grid, its submit state and, with nothing ticked,
        // its two levels follow the new tree.
        services_.InitEvaluationSubjectTree();
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnGetChatSubjectDownImpl", e.what());
    }
}

void RecordPaneWidget::ShowFirstDetailsPage() {
    details_->ShowFirstPage();
}

void RecordPaneWidget::ShowVisitorDetails(Visitor* visitor) {
    details_->ShowVisitorDetails(visitor);
}

void RecordPaneWidget::ShowOrders(Visitor* visitor) {
    details_->ShowVisitorOrder(visitor, 0, false, {});
}

void RecordPaneWidget::ShowContactCard(Visitor* visitor) {
    // A card being changed or made keeps the operator's input: the form shows the visitor's
    // stored card once the edit ends.
    if (visitor && card_->Editing()) return;
    card_->ShowContactCard(visitor ? &visitor->Card() : nullptr);
}

void RecordPaneWidget::FillRelatedChatList() {
    history_->FillRelatedChatList();
}

void RecordPaneWidget::ShowSelectedChat() {
    history_->ShowSelectedChat();
}

void RecordPaneWidget::ShowStoredChats(Visitor* visitor) {
    history_->ShowStoredChats(visitor);
}

void RecordPaneWidget::SetVisitorInfo(const std::string& ref, const std::string& engine,
                                      const std::string& keyword) {
    reference_->setPlainText(Q(ref));
    engine_->setText(Q(engine));
    keyword_->setText(Q(keyword));
    Name(engine_, U("搜索引擎:") + Q(engine));
    Name(keyword_, U("关键词:") + Q(keyword));
}

void RecordPaneWidget::SetComputerInfo(const std::string& text) {
    tracing_->SetComputerInfo(text);
}

void RecordPaneWidget::RestoreCardSaveActions() {
    card_->ReturnToView();
}

void RecordPaneWidget::ClearTracing() {
    tracing_->Clear();
}

void RecordPaneWidget::DisableEvaluation() {
    history_->ShowStoredChats(nullptr);
    history_->FillRelatedChatList();
    history_->ShowSelectedChat();
}

void RecordPaneWidget::ShowBusinessHint(const std::string& text) {
    business_->setText(Q(text));
    business_->setVisible(!text.empty());
    Name(business_, Q(text));
}

}  // namespace Kestrum::Velquin
