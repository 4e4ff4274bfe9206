/*
 * Builds a tabbed dialog over three LibraryPage editors (company FAQ, canned links, personal FAQ)
 * and a fourth page for reading another operator's personal FAQ. Upload picks the libraries whose
 * editors report changes, stores the text it sends for each, binds handlers to the session's
 * upload-done events, marks each library in round_ and then calls the agent's upload actions.
 * Answers pass through IsOwnUpload and OnUploaded, which move each succeeded library's baseline to
 * the text that was sent; once the round is finished, ShowUploadResult is queued, clears the busy
 * state and may close the window. closeEvent prompts when anything is changed: Yes uploads and
 * closes only if every upload succeeds, and No closes. On the browse page, clicking an operator
 * starts an OperatorFaqBrowse worker whose result comes back through a queued call to ShowBrowsed.
 */
#include "ui/knowledge/TFAQUrlMgrForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/GeneralConfig.h"
#include "config/ServerConfig.h"
#include "knowledge/OperatorFaqBrowse.h"
#include "net/HttpText.h"
#include "platform/Dialogs.h"
#include "platform/Tick.h"
#include "protocol/up/TextUploadCommand.h"
#include "session/BusinessAgent.h"
#include "session/OperatorTreeRules.h"
#include "ui/widgets/FormUi.h"
#include "ui/widgets/OperatorTreePictures.h"

namespace Kestrum::Velquin {
namespace {

// Item roles shared by both trees of the browse page: the ID role holds an operator ID, a group ID
// or an entry's content; the kind role holds 0 or 1 for a folder or an entry in the browse tree,
// and the text "OperatorID" or "skillID" in the operator tree; the image role holds a picture
// index.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
// Index of the fourth tab, and also the exclusive upper bound on the page the constructor accepts
// from its caller.
constexpr int kBrowsePage = 3;
constexpr const char* kApplicationTitle = "Tarvo在线客服平台";

using FormUi::U;

// Captions for the company FAQ page (personal false) or the personal FAQ page, built from the
// edition's term. For example, term "常用语" with personal true gives treeName "个人常用语" and saveTitle
// "请指定个人常用语保存文件名". The personal page also gets a fixed title label and an empty new-entry menu
// text.
LibraryPageTexts FaqTexts(const std::string& term, bool personal) {
    LibraryPageTexts t;
    t.treeName = personal ? "个人" + term : term;
    t.newEntry = "新建" + term;
    // The company page's menu text depends on the term; the personal page gets none.
    t.newEntryMenu = personal ? "" : (term == "知识库" ? "新建知识库" : "新建常用语(&F)");
    t.deleteMenu = "删除(&D)";
    t.save = "保存" + term;
    t.import = "导入" + term;
    t.contentLabel = "内容:";
    t.titleLabelFixed = personal;
    t.entryImage = 2;
    t.tips = true;
    const std::string who = personal ? "个人" : "";
    t.saveTitle = "请指定" + who + term + "保存文件名";
    t.importTitle = "请选择" + who + term + "备份数据文件";
    t.saved = "保存" + term + "成功！";
    t.imported = "导入" + term + "成功！";
    t.cannotSave = "无法保存" + term + "！";
    // The company FAQ's write error has its own caption; the other two show it under the
    // application's title.
    t.saveErrorCaption = personal ? kApplicationTitle : "a";
    return t;
}

// The link page's captions are fixed. Only cannotSave uses the FAQ term; for example, "常用语" gives
// "无法保存常用语！".
LibraryPageTexts LinkTexts(const std::string& term) {
    LibraryPageTexts t;
    t.treeName = "常用链接";
    t.newEntry = "新建常用链接";
    t.newEntryMenu = "新建常用链接(&U)";
    t.deleteMenu = "删除(&U)";
    t.save = "保存常用链接";
    t.import = "导入常用链接";
    t.contentLabel = "URL:";
    t.entryImage = 1;
    t.saveTitle = "请指定常用链接保存文件名";
    t.importTitle = "请选择常用链接备份数据文件";
    t.saved = "保存常用链接成功！";
    t.imported = "导入常用链接成功！";
    t.cannotSave = "无法保存" + term + "！";
    t.saveErrorCaption = kApplicationTitle;
    return t;
}

// The browse tree: a read-only copy of a personal FAQ's folders and entries.
void AddBrowsedDir(const PersonFAQ::FAQDirItem& dir, QTreeWidgetItem* parent,
                   QList<QTreeWidgetItem*>* top) {
    // Items that have a parent are attached to it. Top-level items, where parent is null, are
    // collected in `top` so the caller can insert them all in one call.
    auto add = [&](QTreeWidgetItem* item) {
        if (parent)
            parent->addChild(item);
        else
            top->append(item);
    };
    // Within each folder, entries are added before its sub-folders.
    for (const auto& entry : dir.items) {
        auto* item = new QTreeWidgetItem(QStringList(U(entry->ft)));
        item->setData(0, kKindRole, 1);
        // The entry's content is kept in the ID role, where the browse tree's tipFor reads it to
        // build the tooltip.
        item->setData(0, kIdRole, U(entry->content));
        item->setData(0, kImageRole, 2);
        add(item);
    }
    for (const auto& sub : dir.subDirs) {
        auto* item = new QTreeWidgetItem(QStringList(U(sub->na)));
        item->setData(0, kKindRole, 0);
        item->setData(0, kImageRole, 0);
        add(item);
        // The recursion passes no list, because every deeper item has a parent to attach to.
        AddBrowsedDir(*sub, item, nullptr);
    }
}

}  // namespace

TFAQUrlMgrForm::TFAQUrlMgrForm(BusinessAgent& agent, int page, QWidget* parent)
    : QDialog(parent), agent_(agent) {
    setObjectName("TFAQUrlMgrForm");
    setWindowTitle(U("常用语与常用链接管理"));
    setAccessibleName(windowTitle());
    resize(820, 560);

    const int edition = AppConfig::GeneralConfig::Instance().GetCurProgameVer();
    // Edition 2 calls the FAQ libraries "知识库"; every other edition uses "常用语".
    term_ = edition == 2 ? "知识库" : "常用语";

    pages_ = new QTabWidget(this);
    pages_->setAccessibleName(U("常用语与常用链接管理"));
    company_ = new LibraryPage<FAQ>(agent_.FAQLibrary, EditorTexts::ForFaq(term_),
                                    FaqTexts(term_, false), pages_);
    links_ = new LibraryPage<CannedUrl>(agent_.CannedUrlLibrary, EditorTexts::ForLinks(),
                                        LinkTexts(term_), pages_);
    personal_ = new LibraryPage<PersonFAQ>(agent_.PersonFAQLibrary, EditorTexts::ForFaq(term_),
                                           FaqTexts(term_, true), pages_);
    browsePage_ = new QWidget(pages_);
    BuildBrowsePage(browsePage_);
    // The tab order must match the fixed indices the rest of the class uses: 0 company, 1 links, 2
    // personal, 3 browse (kBrowsePage).
    pages_->addTab(company_, U(term_));
    pages_->addTab(links_, U("常用链接"));
    pages_->addTab(personal_, U("个人" + term_));
    pages_->addTab(browsePage_, U("浏览客服常用语"));

    upload_ = new QPushButton(U("上传到服务器"), this);
    upload_->setAccessibleName(upload_->text());
    close_ = new QPushButton(U("关闭"), this);
    close_->setAccessibleName(close_->text());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(upload_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    connect(upload_, &QPushButton::clicked, this, [this] { Upload(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
    // An import that failed ends the window's work; the edits of the other libraries are
    // not dropped without the close prompt.
    company_->importFailed = [this] { close(); };
    links_->importFailed = [this] { close(); };
    personal_->importFailed = [this] { close(); };
    // The browse page has nothing to upload, so the upload button is hidden while it is shown.
    connect(pages_, &QTabWidget::currentChanged, this,
            [this](int index) { upload_->setVisible(index != kBrowsePage); });

    const Operator* me = agent_.GetOwnOperator();
    const bool admin = me->Role == Operator::kRoleAdministrator;
    // The browse page is offered only to administrators, and only in editions below 2.
    pages_->setTabVisible(kBrowsePage, edition < 2 && admin);
    // Done after the browse tab's visibility is set, because for non-administrators it may also
    // hide tabs 0 and 1.
    ApplyRights();
    // A requested page outside 0..2 (the browse page included) falls back to 0. If that tab is
    // hidden, the personal page 2 is used, which nothing here ever hides. Example: page 5 from a
    // non-administrator without the manage right gives 0, tab 0 is hidden, and the result is 2.
    int wanted = page >= 0 && page < kBrowsePage ? page : 0;
    if (!pages_->isTabVisible(wanted)) wanted = 2;
    pages_->setCurrentIndex(wanted);
    // Set directly, because setCurrentIndex emits no currentChanged when the index is already
    // current (0 right after the tabs are added).
    upload_->setVisible(wanted != kBrowsePage);
    // The tree is filled even when the browse tab is hidden.
    FillOperatorTree();
}

TFAQUrlMgrForm::~TFAQUrlMgrForm() {
    // Stops a running download before anything it reports to is gone.
    browse_.reset();
    // Drops the upload handlers, so an answer arriving during destruction reaches nothing.
    uploads_.Reset();
    // Pops the wait cursor if an upload was still waiting; otherwise busy_ is cleared only in
    // ShowUploadResult.
    SetBusy(false);
}

// Administrators keep every page and button. For others, tabs 0 and 1 and the links' save and
// import buttons follow kManageLibraries. Without kSeeLibraries, the save and import buttons of
// the company and link pages are hidden whatever the first right says. The personal page is never
// restricted here.
void TFAQUrlMgrForm::ApplyRights() {
    const Operator* me = agent_.GetOwnOperator();
    if (me->Role == Operator::kRoleAdministrator) return;
    const bool faqRight = me->Permissions.Get(PermissionFlags::kManageLibraries);
    pages_->setTabVisible(0, faqRight);
    pages_->setTabVisible(1, faqRight);
    links_->SaveButton()->setVisible(faqRight);
    links_->ImportButton()->setVisible(faqRight);
    if (!me->Permissions.Get(PermissionFlags::kSeeLibraries)) {
        for (QPushButton* b : {company_->SaveButton(), company_->ImportButton(),
                               links_->SaveButton(), links_->ImportButton()})
            b->setVisible(false);
    }
}

// The left side holds the operator tree with its toolbar; the right side holds a status label over
// a read-only LibraryTree showing the fetched FAQ.
void TFAQUrlMgrForm::BuildBrowsePage(QWidget* page) {
    auto* layout = new QHBoxLayout(page);
    auto* splitter = new QSplitter(page);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    auto* bar = new QToolBar(left);
    bar->setAccessibleName(U("客服列表工具栏"));
    collapse_ = new QToolButton(bar);
    collapse_->setText(U("收缩"));
    collapse_->setAccessibleName(collapse_->text());
    expand_ = new QToolButton(bar);
    expand_->setText(U("展开"));
    expand_->setAccessibleName(expand_->text());
    bySkills_ = new QCheckBox(U("按分组显示客服列表"), bar);
    bySkills_->setAccessibleName(bySkills_->text());
    bar->addWidget(collapse_);
    bar->addWidget(expand_);
    bar->addWidget(bySkills_);
    operators_ = new QTreeWidget(left);
    operators_->setHeaderHidden(true);
    // Operators and groups are kept sorted by caption, whatever order FillOperatorTree adds them
    // in.
    operators_->setSortingEnabled(true);
    operators_->sortByColumn(0, Qt::AscendingOrder);
    operators_->setAccessibleName(U("客服列表"));
    leftLayout->addWidget(bar);
    leftLayout->addWidget(operators_, 1);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    browseLabel_ = new QLabel(right);
    browseLabel_->setTextFormat(Qt::PlainText);
    // Hidden until a fetch starts; it then shows loading or a failure.
    browseLabel_->hide();
    auto* browse = new LibraryTree(right);
    // The browse tree only displays a colleague's library, so dragging out of it and dropping into
    // it are both turned off.
    browse->setDragEnabled(false);
    browse->setAcceptDrops(false);
    browse->setDragDropMode(QAbstractItemView::NoDragDrop);
    browse->setAccessibleName(U("客服个人常用语"));
    // Only entries (kind 1) get a tooltip, made from their title and content; folders get none.
    browse->tipFor = [](QTreeWidgetItem* item) {
        if (item->data(0, kKindRole).toInt() != 1) return QString();
        return LibraryTree::EntryTip(item->text(0), item->data(0, kIdRole).toString());
    };
    browseTree_ = browse;
    rightLayout->addWidget(browseLabel_);
    rightLayout->addWidget(browseTree_, 1);
    splitter->addWidget(left);
    splitter->addWidget(right);
    layout->addWidget(splitter);

    connect(collapse_, &QToolButton::clicked, operators_, &QTreeWidget::collapseAll);
    connect(expand_, &QToolButton::clicked, operators_, &QTreeWidget::expandAll);
    connect(bySkills_, &QCheckBox::toggled, this, [this] { FillOperatorTree(); });
    // Only operator items start a fetch. Group items carry the kind "skillID" and are ignored.
    connect(operators_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, kKindRole).toString() == "OperatorID")
            BrowseOperatorFAQ(item->data(0, kIdRole).toString().toStdString());
    });
}

// Rebuilt from scratch on each call, for example when the grouping box is toggled. Repaints are
// suspended during the rebuild and resumed at the end.
void TFAQUrlMgrForm::FillOperatorTree() {
    operators_->setUpdatesEnabled(false);
    operators_->clear();
    const OperatorViewer viewer = ViewerOf(*agent_.GetOwnOperator());
    // Sets the caption as seen by the current operator, an icon only when the caption supplies a
    // picture (Picture >= 0), and the operator ID and kind the click handler tests.
    auto decorate = [&](QTreeWidgetItem* item, const Operator& op) {
        const OperatorCaption caption = MakeOperatorCaption(op, viewer);
        item->setText(0, U(caption.Text));
        if (caption.Picture >= 0) {
            item->setData(0, kImageRole, caption.Picture);
            item->setIcon(0, OperatorTreePicture(caption.Picture));
        }
        item->setData(0, kIdRole, U(op.OperatorID));
        item->setData(0, kKindRole, QString("OperatorID"));
    };
    // Grouped mode first adds one top-level item for each skill key in the session's list.
    if (bySkills_->isChecked()) {
        std::vector<std::string> ids;
        for (size_t i = 0; i < agent_.SkillList.Count(); ++i)
            ids.push_back(agent_.SkillList.GetKey(i));
        // The ungrouped ID always gets a group, placed first when the skill list lacks it.
        if (std::find(ids.begin(), ids.end(), kUngroupedSkillId) == ids.end())
            ids.insert(ids.begin(), kUngroupedSkillId);
        for (const std::string& id : ids) {
            auto* group = new QTreeWidgetItem(operators_);
            // Group IDs are text: a name is looked up as the ID stands.
            group->setText(0, U(id == kUngroupedSkillId ? id : agent_.SkillList.GetSkillName(id)));
            group->setData(0, kIdRole, U(id));
            group->setData(0, kKindRole, QString("skillID"));
            group->setData(0, kImageRole, kPictureSkillGroup);
            group->setIcon(0, OperatorTreePicture(kPictureSkillGroup));
        }
    }
    // Null operators are skipped. In flat mode each operator appears once at the top level. In
    // grouped mode an operator is added under every group whose ID is among its skill IDs, so
    // skills {"a","b"} give two items, and an operator matching no group appears nowhere.
    for (const auto& [id, op] : agent_.GetOperators()) {
        if (!op) continue;
        if (!bySkills_->isChecked()) {
            decorate(new QTreeWidgetItem(operators_), *op);
            continue;
        }
        const std::vector<std::string> skills = OperatorSkillIds(op->Skills);
        for (int i = 0; i < operators_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = operators_->topLevelItem(i);
            const std::string groupId = group->data(0, kIdRole).toString().toStdString();
            if (std::find(skills.begin(), skills.end(), groupId) != skills.end())
                decorate(new QTreeWidgetItem(group), *op);
        }
    }
    operators_->expandAll();
    operators_->setUpdatesEnabled(true);
}

// Any earlier fetch is dropped before a new one starts, and the tree is cleared while the label
// shows that loading is under way.
void TFAQUrlMgrForm::BrowseOperatorFAQ(const std::string& operatorId) {
    browse_.reset();
    browseTree_->clear();
    browseLabel_->setText(U("正在加载个人常用语,请稍等..."));
    browseLabel_->setAccessibleName(browseLabel_->text());
    browseLabel_->show();
    // The address combines the current server URL, the company ID taken from the OQS URL, the
    // operator ID and the current tick as text. An empty result means no fetch is possible.
    const std::optional<std::string> url =
        OperatorFaqBrowse::Address(AppConfig::ServerConfig::Instance().GetCurrentUrl(),
                                   OperatorFaqBrowse::CompanyIdFromOqsUrl(GetOqsUrl()), operatorId,
                                   Net::TickToStr(Platform::GetTickCount()));
    if (!url) {
        // An ID that names no file: nothing is fetched, and the tree shows what a failed
        // browse shows.
        ShowBrowsed(nullptr);
        return;
    }
    // The worker reports through a queued call; the destructor joins it first, so `this`
    // is alive whenever the report is made, and a report still queued then is dropped.
    browse_ = std::make_unique<OperatorFaqBrowse>(*url, [this](std::unique_ptr<PersonFAQ> faq) {
        // Converting the owned result to a shared_ptr lets the queued lambda capture it by copy.
        std::shared_ptr<PersonFAQ> shared(faq.release());
        QMetaObject::invokeMethod(
            this, [this, shared] { ShowBrowsed(shared); }, Qt::QueuedConnection);
    });
}

// Null covers both a failed fetch and an ID that produced no address. In that case the label tells
// that the user has no personal FAQ, and the tree stays empty.
void TFAQUrlMgrForm::ShowBrowsed(std::shared_ptr<PersonFAQ> library) {
    browseTree_->clear();
    if (!library) {
        browseLabel_->setText(U("该用户还没有创建个人常用语."));
        browseLabel_->setAccessibleName(browseLabel_->text());
        browseLabel_->show();
        return;
    }
    browsed_ = std::move(library);
    QList<QTreeWidgetItem*> top;
    // Each root folder's items go to the top level, and their nested folders and entries are
    // attached recursively beneath them.
    for (const auto& root : browsed_->roots) AddBrowsedDir(*root, nullptr, &top);
    browseTree_->addTopLevelItems(top);
    browseTree_->expandAll();
    // With an empty library, topLevelItem(0) is null and nothing ends up selected.
    browseTree_->setCurrentItem(browseTree_->topLevelItem(0));
    browseLabel_->hide();
}

bool TFAQUrlMgrForm::AnyChanged() {
    return company_->GetEditor().Changed() || personal_->GetEditor().Changed() ||
           links_->GetEditor().Changed();
}

// Enabled states are applied on every call. The override cursor is pushed only on a false-to-true
// change and popped only on true-to-false, so calling SetBusy(true) twice still needs only one
// SetBusy(false).
void TFAQUrlMgrForm::SetBusy(bool busy, bool lockPages) {
    // The pages are disabled only when busy and lockPages are both true.
    pages_->setEnabled(!(busy && lockPages));
    upload_->setEnabled(!busy);
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFAQUrlMgrForm::Upload() {
    // A "Yes" in the close prompt while an upload waits sends again what is changed now
    // (edits made on a page left open meanwhile included); the answers to the earlier
    // commands then count for this round only when they carried the same text.
    const bool company = company_->GetEditor().Changed();
    const bool personal = personal_->GetEditor().Changed();
    const bool links = links_->GetEditor().Changed();
    // A folder without a name would lose its element on the server, and its content would
    // land in the parent folder: nothing is sent until it has one.
    if ((company && company_->GetEditor().HasUnnamedFolder()) ||
        (personal && personal_->GetEditor().HasUnnamedFolder()) ||
        (links && links_->GetEditor().HasUnnamedFolder())) {
        Platform::ShowMessageBox("目录名不能为空！", kLibraryCaption, Platform::Box::kOk, true);
        // Clearing this keeps a refused upload that was started by the close prompt's Yes from
        // closing the window after some later, manual upload.
        closeAfterUpload_ = false;
        return;
    }
    if (!company && !personal && !links) {
        Platform::ShowMessageBox("您未做任何修改！", kLibraryCaption, Platform::Box::kOk, true);
        closeAfterUpload_ = false;
        return;
    }
    // A new round starts, and the previous round's handlers are dropped before rebinding, so each
    // event has at most one handler.
    round_.Start();
    uploads_.Reset();
    SessionEvents& events = agent_.Events();
    // Every library is marked sent before its command goes out: an answer may come back
    // inside the call when the command cannot be posted.
    if (company) {
        uploads_.Bind(events.UploadFAQDone, [this](LMUpMessage* command, bool ok) {
            if (IsOwnUpload(command, 0)) OnUploaded(UploadedLibrary::CompanyFaq, ok);
        });
        // The full document (sentText_) becomes the baseline on success; the items text
        // (sentItems_) is what the command carries and what answers are matched against.
        sentText_[0] = company_->GetEditor().Working().GetXml();
        sentItems_[0] = company_->GetEditor().Working().GetItemsXml();
        round_.Sent(UploadedLibrary::CompanyFaq);
    }
    if (personal) {
        uploads_.Bind(events.UploadPersonFAQDone, [this](LMUpMessage* command, bool ok) {
            if (IsOwnUpload(command, 1)) OnUploaded(UploadedLibrary::PersonFaq, ok);
        });
        sentText_[1] = personal_->GetEditor().Working().GetXml();
        sentItems_[1] = personal_->GetEditor().Working().GetItemsXml();
        round_.Sent(UploadedLibrary::PersonFaq);
    }
    if (links) {
        uploads_.Bind(events.UploadCannedUrlDone, [this](LMUpMessage* command, bool ok) {
            if (IsOwnUpload(command, 2)) OnUploaded(UploadedLibrary::CannedUrl, ok);
        });
        sentText_[2] = links_->GetEditor().Working().GetXml();
        sentItems_[2] = links_->GetEditor().Working().GetItemsXml();
        round_.Sent(UploadedLibrary::CannedUrl);
    }
    // Only the personal FAQ going leaves the pages open.
    SetBusy(true, company || links);
    // A call may report back inside itself, so the window's existence is checked before each
    // further call.
    QPointer<TFAQUrlMgrForm> self(this);
    if (company) agent_.ActionUploadFAQ(sentItems_[0]);
    if (self && personal) agent_.ActionUploadPersonFAQ(sentItems_[1]);
    if (self && links) agent_.ActionUploadCannedUrl(sentItems_[2]);
}

// An answer whose command is not a TextUploadCommand, null included, counts as this window's.
// Otherwise the text must equal what this window last sent for that library, so another window's
// upload with different text is ignored.
bool TFAQUrlMgrForm::IsOwnUpload(LMUpMessage* command, int library) const {
    const auto* upload = dynamic_cast<const TextUploadCommand*>(command);
    return !upload || upload->GetText() == sentItems_[library];
}

void TFAQUrlMgrForm::OnUploaded(UploadedLibrary library, bool ok) {
    // Answers that round_ does not accept are ignored.
    if (!round_.Answered(library, ok)) return;
    if (ok) {
        // The enum's values serve as indices into sentText_, in the same 0, 1, 2 order the
        // handlers pass to IsOwnUpload.
        const std::string& sent = sentText_[static_cast<size_t>(library)];
        switch (library) {
            case UploadedLibrary::CompanyFaq:
                // The baseline becomes the text that was sent, so edits made after the send still
                // count as changes.
                company_->GetEditor().TakeBaseline(sent);
                break;
            case UploadedLibrary::PersonFaq:
                personal_->GetEditor().TakeBaseline(sent);
                break;
            case UploadedLibrary::CannedUrl:
                links_->GetEditor().TakeBaseline(sent);
                break;
        }
    }
    // The answers come inside the session's handling of a command result: the report is
    // shown once that is done.
    if (round_.Finished())
        QMetaObject::invokeMethod(
            this, [this] { ShowUploadResult(); }, Qt::QueuedConnection);
}

void TFAQUrlMgrForm::ShowUploadResult() {
    // A second queued call, or one arriving after the busy state has already ended, does nothing;
    // only the first reports.
    if (!round_.Finished() || !busy_) return;
    uploads_.Reset();
    SetBusy(false);
    std::string text;
    // The round's report lines are joined with newlines, with no leading newline.
    for (const std::string& line : round_.Report()) text += (text.empty() ? "" : "\n") + line;
    // The window closes only when the close prompt's Yes started this round and every upload
    // succeeded. After any failure the window stays open with its changes kept.
    const bool closeNow = closeAfterUpload_ && round_.AllSucceeded();
    closeAfterUpload_ = false;
    QPointer<TFAQUrlMgrForm> self(this);
    Platform::GetDialogs().Ask(text, kLibraryCaption,
                               Platform::Box::kOk | Platform::Box::kIconInformation,
                               [self, closeNow](int) {
                                   // The window may be gone by the time the message box is
                                   // answered.
                                   if (self && closeNow) {
                                       self->closing_ = true;
                                       self->close();
                                   }
                               });
}

// Esc goes through close() and therefore the prompt. Once closing_ is set, the dialog's own reject
// finishes the job.
void TFAQUrlMgrForm::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    close();
}

// With closing_ set, the close goes through at once. Otherwise the window closes only when no
// prompt is open and nothing is changed. In every other case the close is refused, and at most one
// prompt is opened.
void TFAQUrlMgrForm::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    if (!asking_ && !AnyChanged()) {
        event->accept();
        return;
    }
    event->ignore();
    if (asking_) return;
    asking_ = true;
    QPointer<TFAQUrlMgrForm> self(this);
    Platform::GetDialogs().Ask("您已经做了修改，是否保存设置？", kLibraryCaption,
                               Platform::Box::kYesNo | Platform::Box::kIconQuestion,
                               [self](int button) {
                                   // The window may have been destroyed while the prompt was open.
                                   if (!self) return;
                                   self->asking_ = false;
                                   if (button == Platform::Box::kIdYes) {
                                       // Upload may refuse (an unnamed folder, or nothing changed)
                                       // and clear this flag again, leaving the window open.
                                       self->closeAfterUpload_ = true;
                                       self->Upload();
                                   } else if (button == Platform::Box::kIdNo) {
                                       // Any answer other than Yes or No leaves the window open,
                                       // ready for another prompt.
                                       self->closing_ = true;
                                       self->close();
                                   }
                               });
}

}  // namespace Kestrum::Velquin
