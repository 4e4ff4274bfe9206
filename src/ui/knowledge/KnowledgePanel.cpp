/*
 * Builds the knowledge pane: four tabs (the FAQ tree with its synchronous-search settings,
 * knowledge-base answers, canned links and shared files), their right-click menus and the
 * favourites menu. Bind hooks them to the session's library events, which redraw them. Each tree
 * node keeps the text it inserts under kValueRole and its kind under kKindRole; file items use the
 * file roles instead. The handlers read the current node of the tree in front, ask the window's
 * services which reply input is the target and whether it is enabled, then append, send, push or
 * copy the node's value.
 */
#include "ui/knowledge/KnowledgePanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>

#include "config/GeneralConfig.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/KnowledgePaneRules.h"
#include "knowledge/PersonFAQ.h"
#include "net/SRAgentController.h"
#include "platform/Dialogs.h"
#include "protocol/down/FAQLore.h"
#include "session/BusinessAgent.h"
#include "session/ReplyRules.h"
#include "session/SessionEvents.h"
#include "session/Visitor.h"
#include "session/VisitorStates.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/knowledge/KnowledgeBasePanel.h"
#include "ui/knowledge/KnowledgeDialogs.h"
#include "ui/knowledge/LibraryTree.h"
#include "ui/knowledge/ReplyCompleter.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

namespace Rules = KnowledgePaneRules;

namespace {

// These kinds are stored under kKindRole. The two FAQ roots are FirstDir, folders are Dir, FAQ
// answers and knowledge-base nodes are FAQ, and links are Url. Placeholder nodes (no right, no
// answer) take DIR, which compares unequal to Dir, FAQ and Url, so the checks for those kinds do
// not match them.
constexpr const char* kFirstDir = "FirstDir";
constexpr const char* kDir = "Dir";
constexpr const char* kFaq = "FAQ";
constexpr const char* kUrl = "Url";
constexpr const char* kNoAnswerKind = "DIR";
// Captions of the two top-level FAQ roots; ShowNoLibraryRight appends its text to the company one.
constexpr const char* kCompanyRoot = "公司FAQ";
constexpr const char* kPersonRoot = "个人FAQ";

// Converts with an explicit length, so a string_view need not be null-terminated.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
    return text.toStdString();
}

// The style's icons, made once each: a tree of thousands of entries shares them.
QIcon Icon(QStyle::StandardPixmap pixmap) {
    // Keyed by the StandardPixmap value. The map lives as long as the program and gains at most
    // one entry per distinct pixmap.
    static std::map<int, QIcon> icons;
    auto it = icons.find(pixmap);
    if (it == icons.end())
        it = icons.emplace(pixmap, QApplication::style()->standardIcon(pixmap)).first;
    return it->second;
}

// A null item gives an empty kind, so every kind comparison fails when no node is current.
QString KindOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, KnowledgePanel::kKindRole).toString() : QString();
}

std::string ValueOf(const QTreeWidgetItem* item) {
    return item ? S(item->data(0, KnowledgePanel::kValueRole).toString()) : std::string();
}

QTreeWidgetItem* Node(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& text,
                      const std::string& value, const char* kind, QStyle::StandardPixmap icon) {
    // With a parent, the item goes under that parent. Otherwise, with a tree, it goes to the
    // tree's top level. With neither, it is a free item for the caller to add later, which is how
    // FillFaqBranch builds its branches.
    auto* item = parent ? new QTreeWidgetItem(parent)
                 : tree ? new QTreeWidgetItem(tree)
                        : new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, KnowledgePanel::kValueRole, Q(value));
    item->setData(0, KnowledgePanel::kKindRole, QString::fromLatin1(kind));
    item->setIcon(0, Icon(icon));
    return item;
}

// A page of the pane: its widget (named) and its column layout.
QVBoxLayout* NewPage(QTabWidget* pages, const char* name, QWidget*& page) {
    page = new QWidget(pages);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}

QTreeWidget* MakeTree(QWidget* parent, const char* name, const char* accessible) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setAccessibleName(QString::fromUtf8(accessible));
    tree->setHeaderHidden(true);
    // A custom context menu lets BuildMenus make the node under the pointer current before the
    // menu pops up.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Double clicks go to the append and send handlers instead of toggling the node.
    tree->setExpandsOnDoubleClick(false);
    return tree;
}

QToolButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(tip));
    button->setAccessibleName(QString::fromUtf8(tip));
    return button;
}

// "-" means the tree is shown expanded and the next click collapses it. The expand handlers read
// this text back to decide what to do, so the caption is also the stored state. imageIndex is 4
// for "-" and 5 for "+".
void SetExpandCaption(QToolButton* button, bool expanded) {
    button->setText(expanded ? "-" : "+");
    button->setProperty("imageIndex", expanded ? 4 : 5);
}

// Adds the folder's links first, then one Dir node per subfolder, filled recursively. With a null
// `parent` they go to the tree's top level. Every Dir node made here is opened after its contents
// are in; the top level has no node to open.
template <class Folder>
void AddLinkNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const Folder& folder) {
    for (const auto& link : folder.items) {
        Node(parent, tree, Q(link->na), link->url, kUrl, QStyle::SP_DirLinkIcon);
    }
    for (const auto& sub : folder.subDirs) {
        QTreeWidgetItem* item = Node(parent, tree, Q(sub->na), {}, kDir, QStyle::SP_DirOpenIcon);
        AddLinkNodes(tree, item, *sub);
    }
    if (parent) parent->setExpanded(true);
}

// Under a lore node, each entry gives an answer node and, when it has an address, a link node;
// both are of kind FAQ and carry the text to insert. Each subgroup gives a question node whose
// value is its own caption, filled recursively. Example: an entry with answer "A" and url "U" adds
// two children, with values "A" and "U".
void AddLoreNodes(QTreeWidgetItem* node, const FAQLore::FAQLoreDirItem& folder) {
    for (const auto& entry : folder.items) {
        Node(node, nullptr, QString::fromUtf8("答案"), entry->answer, kFaq, QStyle::SP_FileIcon);
        if (!entry->url.empty()) {
            Node(node, nullptr, QString::fromUtf8("链接地址"), entry->url, kFaq,
                 QStyle::SP_DirLinkIcon);
        }
    }
    for (const auto& sub : folder.subgroups) {
        QTreeWidgetItem* question =
            Node(node, nullptr, Q(sub->caption), sub->caption, kFaq, QStyle::SP_MessageBoxQuestion);
        AddLoreNodes(question, *sub);
    }
}

// The picture of every folder as its node stands, after expansions made in bulk (which
// report no single node).
void ShowFolderStates(QTreeWidget* tree) {
    // Only Dir nodes change their picture; FirstDir roots and entries keep theirs.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (KindOf(*it) == kDir)
            (*it)->setIcon(
                0, Icon((*it)->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

// Opens the item and every node below it one at a time, so each one emits itemExpanded unless the
// tree's signals are blocked.
void ExpandAll(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) ExpandAll(item->child(i));
}

// A menu caption shows "&" as itself.
QString MenuText(const std::string& text) {
    // Example: "Q&A" becomes "Q&&A", which the menu shows as Q&A without an underlined A.
    return Q(text).replace('&', "&&");
}

}  // namespace

KnowledgePanel::KnowledgePanel(BusinessAgent& agent, MainWindowServices& services,
                               ControlRegistry& controls, QWidget* parent)
    : QWidget(parent), agent_(agent), services_(services), controls_(controls) {
    setObjectName("PanelFAQ");
    setAccessibleName(QString::fromUtf8("常用语面板"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    pages_->setAccessibleName(QString::fromUtf8("常用语页"));
    layout->addWidget(pages_);
    // The pages are built before the menus, because BuildMenus connects the trees' context-menu
    // signals and needs the trees to exist.
    BuildFaqPage();
    BuildLorePage();
    BuildLinkPage();
    BuildFilePage();
    BuildMenus();
    // Runs after BuildMenus, because it renames an action that it finds in the menus.
    ApplyEdition();
    // Tool-tip and mouse-press events over a tree arrive at its viewport rather than at the tree,
    // so eventFilter watches the viewports. The link box is watched for its focus.
    for (QTreeWidget* tree : {faqTree_, loreTree_, urlTree_})
        tree->viewport()->installEventFilter(this);
    urlBox_->installEventFilter(this);
    setMinimumWidth(200);
}

KnowledgePanel::~KnowledgePanel() = default;

// ---------------------------------------------------------------------------------------
// Construction

void KnowledgePanel::BuildFaqPage() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = NewPage(pages_, "TabSheet_FAQ", page);
    auto* row = new QHBoxLayout;
    searchBox_ = new QLineEdit(page);
    searchBox_->setObjectName("AdvEditBtn_SearchStr");
    searchBox_->setPlaceholderText(Q(FaqSearch::kPlaceholder));
    searchBox_->setAccessibleName(QString::fromUtf8("搜索常用语"));
    // Each keystroke refilters both FAQ branches through AdvEditBtn_SearchStrChange.
    connect(searchBox_, &QLineEdit::textChanged, this, [this] { AdvEditBtn_SearchStrChange(); });
    row->addWidget(searchBox_, 1);
    searchSet_ = MakeButton(page, "ToolButton_FaqSerch", "…", "同步查询设置");
    searchSet_->setCheckable(true);
    row->addWidget(searchSet_);
    faqExpand_ = MakeButton(page, "Button_ExpandFAQTree", "-", "展开或收缩常用语");
    // The caption starts as "-", so the tree is taken as expanded.
    SetExpandCaption(faqExpand_, true);
    connect(faqExpand_, &QToolButton::clicked, this, [this] { Button_ExpandFAQTreeClick(); });
    row->addWidget(faqExpand_);
    layout->addLayout(row);

    searchSetPanel_ = new QWidget(page);
    searchSetPanel_->setObjectName("Panel_FaqSerchSet");
    auto* set = new QVBoxLayout(searchSetPanel_);
    set->setContentsMargins(2, 0, 2, 0);
    checkFaq_ = new QCheckBox(QString::fromUtf8("开启同步查询功能"), searchSetPanel_);
    checkFaq_->setObjectName("CheckBox_Faq");
    checkFaq_->setAccessibleName(checkFaq_->text());
    radioTree_ = new QRadioButton(QString::fromUtf8("在常用语目录中显示查询结果"), searchSetPanel_);
    radioTree_->setObjectName("RadioButton_GetFAQByTreeView");
    radioTree_->setAccessibleName(radioTree_->text());
    radioInput_ =
        new QRadioButton(QString::fromUtf8("在回复框上方或下方显示查询结果"), searchSetPanel_);
    radioInput_->setObjectName("RadioButton_GetFAQByRichEdit");
    radioInput_->setAccessibleName(radioInput_->text());
    radioTree_->setChecked(true);
    auto* countRow = new QHBoxLayout;
    auto* before = new QLabel(QString::fromUtf8("查询回复框前"), searchSetPanel_);
    searchCount_ = new QSpinBox(searchSetPanel_);
    searchCount_->setObjectName("AdvSpinEdit_SearchCount");
    // The count stays within 1..50. It starts from ReplyCompleter's value, and every change is
    // written back to ReplyCompleter below.
    searchCount_->setRange(1, 50);
    searchCount_->setValue(ReplyCompleter::SearchCount());
    searchCount_->setAccessibleName(QString::fromUtf8("查询回复框前的字数"));
    before->setBuddy(searchCount_);
    auto* after = new QLabel(QString::fromUtf8("个字。"), searchSetPanel_);
    countRow->addWidget(before);
    countRow->addWidget(searchCount_);
    countRow->addWidget(after);
    countRow->addStretch(1);
    set->addWidget(checkFaq_);
    set->addWidget(radioTree_);
    set->addWidget(radioInput_);
    set->addLayout(countRow);
    searchSetPanel_->hide();
    layout->addWidget(searchSetPanel_);
    // The settings panel follows the toggle, and the count is enabled only while the search is on.
    connect(searchSet_, &QToolButton::toggled, this, [this](bool shown) {
        searchSetPanel_->setVisible(shown);
        searchCount_->setEnabled(checkFaq_->isChecked());
    });
    // Any click on the check box or on a radio button re-applies the whole setting through
    // OnSearchSettingClick.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{checkFaq_, radioTree_, radioInput_})
        connect(b, &QAbstractButton::clicked, this, [this] { OnSearchSettingClick(); });
    connect(searchCount_, &QSpinBox::valueChanged, this,
            [](int value) { ReplyCompleter::SetSearchCount(value); });

    faqTree_ = MakeTree(page, "TreeView_FAQSearchTree", "常用语");
    // The company root is made first: CompanyRoot() takes top-level item 0, and PersonRoot() takes
    // the next FirstDir item.
    Node(nullptr, faqTree_, QString::fromUtf8(kCompanyRoot), {}, kFirstDir, QStyle::SP_DirOpenIcon);
    Node(nullptr, faqTree_, QString::fromUtf8(kPersonRoot), {}, kFirstDir, QStyle::SP_DirOpenIcon);
    connect(faqTree_, &QTreeWidget::itemDoubleClicked, this,
            [this] { TreeView_FAQSearchTreeDblClick(); });
    FollowExpansion(faqTree_);
    layout->addWidget(faqTree_, 1);
    pages_->addTab(page, QString::fromUtf8("常用语"));
}

// Every expansion or collapse whose signals are not blocked runs OnItemExpanded, which sets the
// page's expand button and the folder's picture.
void KnowledgePanel::FollowExpansion(QTreeWidget* tree) {
    connect(tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { OnItemExpanded(item, true); });
    connect(tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { OnItemExpanded(item, false); });
}

void KnowledgePanel::BuildLorePage() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = NewPage(pages_, "TabSheet_FAQLore", page);
    auto* row = new QHBoxLayout;
    loreBox_ = new QLineEdit(page);
    loreBox_->setObjectName("AdvEditBtn_FAQLore");
    loreBox_->setPlaceholderText(Q(FaqSearch::kPlaceholder));
    loreBox_->setAccessibleName(QString::fromUtf8("知识库问题"));
    // Return in the box and the search button start the same knowledge-base query.
    connect(loreBox_, &QLineEdit::returnPressed, this, [this] { FAQLoreSearshClick(); });
    row->addWidget(loreBox_, 1);
    loreSearch_ = MakeButton(page, "ToolButton_FAQLoreSearch", "搜索知识库", "搜索知识库");
    connect(loreSearch_, &QToolButton::clicked, this, [this] { FAQLoreSearshClick(); });
    row->addWidget(loreSearch_);
    addLore_ = MakeButton(page, "ToolButton3", "添加知识库", "添加知识库");
    connect(addLore_, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    row->addWidget(addLore_);
    layout->addLayout(row);
    loreTree_ = MakeTree(page, "TreeView_FAQLore", "知识库答案");
    connect(loreTree_, &QTreeWidget::itemDoubleClicked, this,
            [this] { TreeView_FAQTreeDblClick(); });
    FollowExpansion(loreTree_);
    layout->addWidget(loreTree_, 1);
    pages_->addTab(page, QString::fromUtf8("知识库"));
}

void KnowledgePanel::BuildLinkPage() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = NewPage(pages_, "TabSheet2", page);
    auto* row = new QHBoxLayout;
    // The box starts with the scheme prefix, and eventFilter puts the prefix back when the box
    // gets the focus while empty. It takes at most 1200 characters.
    urlBox_ = new QLineEdit("http://", page);
    urlBox_->setObjectName("Edit_Url");
    urlBox_->setMaxLength(1200);
    urlBox_->setAccessibleName(QString::fromUtf8("推送链接"));
    row->addWidget(urlBox_, 1);
    pushButton_ = MakeButton(page, "Button_Push", "推送", "推送链接给访客");
    connect(pushButton_, &QToolButton::clicked, this, [this] { Button_PushClick(); });
    row->addWidget(pushButton_);
    urlExpand_ = MakeButton(page, "Button_ExpandUrlTree", "-", "展开或收缩常用链接");
    SetExpandCaption(urlExpand_, true);
    connect(urlExpand_, &QToolButton::clicked, this, [this] { Button_ExpandUrlTreeClick(); });
    row->addWidget(urlExpand_);
    layout->addLayout(row);
    controls_.RegisterWidget("Edit_Url", urlBox_);
    controls_.RegisterWidget("Button_Push", pushButton_);
    urlTree_ = MakeTree(page, "TreeView_UrlTree", "常用链接");
    connect(urlTree_, &QTreeWidget::itemDoubleClicked, this,
            [this] { TreeView_UrlTreeDblClick(); });
    FollowExpansion(urlTree_);
    layout->addWidget(urlTree_, 1);
    pages_->addTab(page, QString::fromUtf8("常用链接"));
}

void KnowledgePanel::BuildFilePage() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = NewPage(pages_, "TabSheet3", page);
    fileTree_ = MakeTree(page, "TreeView_FFile", "常用文件");
    // The current visitor's state decides whether files may be sent (not while the operator
    // has joined another operator's chat); the chat pane's rule reaches it by this name.
    controls_.RegisterWidget("TreeView_FFile", fileTree_);
    connect(fileTree_, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView_FFileDblClick(); });
    layout->addWidget(fileTree_, 1);
    pages_->addTab(page, QString::fromUtf8("常用文件"));
}

// Builds the three tree menus and then the favourites menu; each tree menu gets its entries, its
// update handler and the trees that show it.
void KnowledgePanel::BuildMenus() {
    struct Entry {
        const char* name;
        const char* text;  // null: a separator
        std::function<void()> run;
    };
    // A menu of the pane, set up for its trees' selection as it opens, and shown by a
    // right click on them (which selects the node under the pointer first).
    auto menuOf = [this](const char* name, std::vector<Entry> entries, std::function<void()> update,
                         std::vector<QTreeWidget*> trees) {
        // The menu is owned by the pane and lives as long as the pane does.
        auto* menu = new QMenu(this);
        menu->setObjectName(name);
        for (Entry& e : entries) {
            // A null text makes a separator, so its name and action are never used.
            if (!e.text) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(e.text));
            a->setObjectName(e.name);
            connect(a, &QAction::triggered, this, std::move(e.run));
        }
        // `update` runs on aboutToShow, so the menu's entries are enabled for the node and visitor
        // that are current at the moment it opens.
        connect(menu, &QMenu::aboutToShow, this, std::move(update));
        for (QTreeWidget* tree : trees) {
            connect(tree, &QWidget::customContextMenuRequested, this, [menu, tree](QPoint pos) {
                // A right click over a node makes that node current first, so the update and the
                // chosen entry act on it. Over empty space the current node stays as it was.
                if (QTreeWidgetItem* item = tree->itemAt(pos)) tree->setCurrentItem(item);
                menu->popup(tree->viewport()->mapToGlobal(pos));
            });
        }
        return menu;
    };
    // One FAQ menu serves both the FAQ tree and the knowledge-base tree; its handlers pick the
    // tree through AnswerTree, according to the page in front.
    faqMenu_ = menuOf(
        "Manage_FAQ",
        {{"MenuItem_FAQ_EditSendToVisitor", "编辑后发送", [this] { TreeView_FAQTreeDblClick(); }},
         {"MenuItem_FAQ_SendToVisitor", "发送给访客",
          [this] { MenuItem_FAQ_SendToVisitorClick(); }},
         {"MenuItem_FAQ_Copy", "复制内容", [this] { MenuItem_FAQ_CopyClick(); }},
         {"", nullptr, {}},
         {"MenuItem_FAQ_CUR", "刷新", [this] { FAQ_CUR_CacheRefurClick(); }},
         {"MenuItem_Manage_FAQ", "常用语管理",
          [this] { KnowledgeDialogs::OpenLibraryManager(window(), agent_, 0); }}},
        [this] { Manage_FAQPopup(); }, {faqTree_, loreTree_});
    urlMenu_ = menuOf(
        "Manage_URL",
        {{"MenuItem_URL_EditSendToVisitor", "编辑后发送", [this] { TreeView_UrlTreeDblClick(); }},
         {"MenuItem_URL_SendToVisitor", "发送给访客",
          [this] { MenuItem_URL_SendToVisitorClick(); }},
         {"MenuItem_URL_Copy", "复制链接内容", [this] { MenuItem_URL_CopyClick(); }},
         {"", nullptr, {}},
         {"MenuItem7", "刷新", [this] { FAQ_CUR_CacheRefurClick(); }},
         {"MenuItem_Manage_URL", "常用链接管理",
          [this] { KnowledgeDialogs::OpenLibraryManager(window(), agent_, 1); }}},
        [this] { Manage_URLPopup(); }, {urlTree_});
    // The size limit is read from the server settings each time the entry is chosen, not when the
    // menu is built.
    fileMenu_ = menuOf("PopupMenuFif",
                       {{"MenuItem_SendFile", "发送给访客", [this] { TreeView_FFileDblClick(); }},
                        {"MenuItem_DownFile", "下载此文件", [this] { MenuItem_DownFileClick(); }},
                        {"", nullptr, {}},
                        {"MenuItem_ChatFileManame", "常用文件管理",
                         [this] {
                             KnowledgeDialogs::OpenSharedFiles(
                                 window(), agent_, agent_.GetServerSettings().maxFileSize);
                         }}},
                       [this] { PopupMenuFifPopup(); }, {fileTree_});

    // "导入缓存数据": the same refresh from the caches, in the FAQ menu beside its "刷新".
    QAction* refresh = controls_.AddAction("FAQ_CUR_CacheRefur", "导入缓存数据", faqMenu_);
    // Inserted between the refresh entry and the manage entry. Action must find the manage entry,
    // so this runs only after menuOf has built the FAQ menu.
    faqMenu_->insertAction(Action("MenuItem_Manage_FAQ"), refresh);
    connect(refresh, &QAction::triggered, this, [this] { FAQ_CUR_CacheRefurClick(); });

    favorMenu_ = new QMenu(QString::fromUtf8("收藏夹(&A)"), this);
    favorMenu_->setObjectName("MenuItem_Favor");
    // Gives the favourites menu its fixed entries and the empty marker before any library arrives.
    OnFavorChangedImpl(nullptr);
}

void KnowledgePanel::ApplyEdition() {
    // Any other edition keeps the captions and pages as they were built.
    if (AppConfig::GeneralConfig::Instance().GetCurProgameVer() != 2) return;
    // Edition 2 calls the FAQ "知识库" and has no knowledge-base query.
    pages_->setTabText(kFaqPage, QString::fromUtf8("知识库"));
    pages_->setTabVisible(kLorePage, false);
    // The action is looked up by name, so it is renamed only when the FAQ menu holds it.
    if (QAction* manage = Action("MenuItem_Manage_FAQ"))
        manage->setText(QString::fromUtf8("知识库管理"));
}

// Searches the three tree menus by object name, and the first match wins; the favourites menu is
// not searched, and an unknown name gives null. It dereferences all three menu pointers, so it
// must not run before BuildMenus.
QAction* KnowledgePanel::Action(const char* name) const {
    for (QMenu* menu : {faqMenu_, urlMenu_, fileMenu_}) {
        if (auto* a = menu->findChild<QAction*>(name)) return a;
    }
    return nullptr;
}

// Only FAQ and Url nodes have a tip, built by LibraryTree::EntryTip from the caption and the
// stored value. Roots, folders and placeholders get an empty string, which eventFilter takes as no
// tip.
QString KnowledgePanel::TipOf(const QTreeWidgetItem* item) {
    const QString kind = KindOf(item);
    if (kind != kFaq && kind != kUrl) return {};
    const QString value = item->data(0, kValueRole).toString();
    return LibraryTree::EntryTip(item->text(0), value);
}

// Moves the tab widget into `place`, or back into the pane itself when `place` is null. Nothing
// moves when the widget is already there.
void KnowledgePanel::PlacePages(QWidget* place) {
    QWidget* target = place ? place : this;
    if (pages_->parentWidget() != target) {
        // The widget is taken out of the old layout first, so that layout keeps no entry for a
        // widget it no longer holds.
        if (QLayout* old = pages_->parentWidget()->layout()) old->removeWidget(pages_);
        if (target->layout()) {
            target->layout()->addWidget(pages_);
        } else {
            // A target without a layout only becomes the parent; the widget keeps its geometry.
            pages_->setParent(target);
        }
        // Qt hides a widget when it changes parent, so the widget is shown again.
        pages_->show();
    }
    // A tip shown over a tree at its old place must not stay behind.
    QToolTip::hideText();
}

bool KnowledgePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == urlBox_) {
        // When an emptied link box gets the focus, the scheme prefix is put back. The event still
        // goes on to the box.
        if (event->type() == QEvent::FocusIn && urlBox_->text().isEmpty())
            urlBox_->setText("http://");
        return QWidget::eventFilter(watched, event);
    }
    QTreeWidget* tree = nullptr;
    // Anything other than the three tree viewports passes through untouched.
    for (QTreeWidget* t : {faqTree_, loreTree_, urlTree_})
        if (watched == t->viewport()) tree = t;
    if (!tree) return QWidget::eventFilter(watched, event);
    try {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            QTreeWidgetItem* item = tree->itemAt(help->pos());
            // Only over the node's text: beside it, as over no node, the tip goes.
            const QRect rect = item ? LibraryTree::NodeTextRect(tree, item) : QRect();
            const QString tip = rect.contains(help->pos()) ? TipOf(item) : QString();
            if (tip.isEmpty()) {
                QToolTip::hideText();
            } else {
                // Passing the text rect makes Qt close the tip on its own once the pointer leaves
                // that rect.
                QToolTip::showText(help->globalPos(), tip, tree->viewport(), rect);
            }
            // Every tool-tip event over these viewports is consumed, so the trees' own item tips
            // never show.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = tree->itemAt(mouse->position().toPoint());
            // A left press on the node that is already current, has children and lies under the
            // pointer's text opens or closes its whole subtree. The press is not consumed, so the
            // tree still handles it afterwards.
            if (mouse->button() == Qt::LeftButton && item && item == tree->currentItem() &&
                item->childCount() > 0 &&
                LibraryTree::NodeTextRect(tree, item).contains(mouse->position().toPoint())) {
                // Example: for a closed folder with closed subfolders, open is true, and the
                // folder and every node below it open. The signals are not blocked here, so
                // OnItemExpanded updates the button and each folder's picture along the way.
                const bool open = !item->isExpanded();
                std::function<void(QTreeWidgetItem*)> apply = [&](QTreeWidgetItem* node) {
                    node->setExpanded(open);
                    for (int i = 0; i < node->childCount(); ++i) apply(node->child(i));
                };
                apply(item);
            }
        }
    } catch (...) {
        // A tip or a toggle that fails leaves the tree as it is.
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Events

void KnowledgePanel::Bind(SessionEvents& events) {
    // Each library event goes to the handler that redraws its tree or menu. The bindings are held
    // in events_ and end with the pane.
    events_.Bind(events.FAQChanged, [this](FAQ* library) { OnCompanyFAQChangedImpl(library); });
    events_.Bind(events.PersonFAQChanged,
                 [this](PersonFAQ* library) { OnPersonFAQChangedImpl(library); });
    events_.Bind(events.CannedUrlChanged,
                 [this](CannedUrl* library) { OnCannedUrlChangedImpl(library); });
    events_.Bind(events.FUFChanged, [this](FUF* files) { FillFFileTree(files); });
    events_.Bind(events.FavorChanged, [this](Favor* library) { OnFavorChangedImpl(library); });
    events_.Bind(events.FAQLoreArrived,
                 [this](FAQLore* answer, bool success) { OnFAQLoreAnswerImpl(answer, success); });
}

void KnowledgePanel::OnGroupInfoChangedImpl(GroupInfo*) {
    // The groups are drawn by the operator tree; the knowledge pane shows none of them.
}

// Also false while the session has no own operator.
bool KnowledgePanel::MaySeeLibraries() const {
    const Operator* me = agent_.GetOwnOperator();
    return me && me->May(PermissionFlags::kSeeLibraries);
}

// Relies on the company root staying top-level item 0, as the constructor made it.
QTreeWidgetItem* KnowledgePanel::CompanyRoot() const {
    return faqTree_->topLevelItem(0);
}

// Returns the first FirstDir item after item 0, or null when the tree has no second root.
QTreeWidgetItem* KnowledgePanel::PersonRoot() const {
    for (int i = 1; i < faqTree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = faqTree_->topLevelItem(i);
        if (KindOf(item) == kFirstDir) return item;
    }
    return nullptr;
}

// Marks the pane as lacking the right. The link tree and the file tree each get a single
// placeholder, and the company root shows the text after its name.
void KnowledgePanel::ShowNoLibraryRight() {
    noRight_ = true;
    const QString text = Q(Rules::kNoRightText);
    urlTree_->clear();
    // This node is of kind DIR, not Url, so link double clicks, menu sends and copies pass it by.
    Node(nullptr, urlTree_, text, {}, kNoAnswerKind, QStyle::SP_MessageBoxWarning);
    fileTree_->clear();
    auto* item = new QTreeWidgetItem(fileTree_, QStringList(text));
    // The reserved file id keeps double click, download and the file menu from acting on this
    // item.
    item->setData(0, kFileIdRole, Q(Rules::kNoFileId));
    // Example: the root becomes 公司FAQ followed by the rules' no-right text in brackets.
    CompanyRoot()->setText(0, QString::fromUtf8(kCompanyRoot) + "(" + text + ")");
}

// Replaces the children of `root` with items built from `nodes`. Faq nodes become FAQ leaves that
// carry their value; all other nodes become Dir folders filled recursively.
void KnowledgePanel::FillFaqBranch(QTreeWidgetItem* root, const std::vector<FaqTreeNode>& nodes) {
    // The old items are taken out and deleted, so any pointer to them, including a current item
    // among them, is no longer valid.
    qDeleteAll(root->takeChildren());
    // The nodes are made outside the tree and go in at once.
    std::function<QList<QTreeWidgetItem*>(const std::vector<FaqTreeNode>&)> make =
        [&](const std::vector<FaqTreeNode>& children) {
            QList<QTreeWidgetItem*> items;
            items.reserve(static_cast<qsizetype>(children.size()));
            for (const FaqTreeNode& n : children) {
                if (n.kind == FaqTreeNode::Kind::Faq) {
                    items.append(
                        Node(nullptr, nullptr, Q(n.text), n.value, kFaq, QStyle::SP_FileIcon));
                } else {
                    QTreeWidgetItem* dir =
                        Node(nullptr, nullptr, Q(n.text), {}, kDir, QStyle::SP_DirOpenIcon);
                    dir->addChildren(make(n.children));
                    items.append(dir);
                }
            }
            return items;
        };
    // The items are made free and added with one addChildren per level, instead of being inserted
    // one by one into the live tree.
    root->addChildren(make(nodes));
}

// The company branch is rebuilt through the current search filter, so a library that arrives while
// a search text stands shows only its matches.
void KnowledgePanel::OnCompanyFAQChangedImpl(const FAQ* library) {
    faqTree_->setUpdatesEnabled(false);
    FillFaqBranch(CompanyRoot(), search_.Filter(library));
    // faqRebuilds_ counts rebuilds of the FAQ branches; each of the three rebuild paths in this
    // file adds one.
    ++faqRebuilds_;
    faqTree_->setCurrentItem(CompanyRoot());
    // Setting "-" first makes the next call collapse. The tree ends with both roots open,
    // everything below them closed, and the button showing "+".
    SetExpandCaption(faqExpand_, true);
    Button_ExpandFAQTreeClick();
    faqTree_->setUpdatesEnabled(true);
}

// Works as the company handler does, except that the current node is left where it was.
void KnowledgePanel::OnPersonFAQChangedImpl(const PersonFAQ* library) {
    faqTree_->setUpdatesEnabled(false);
    FillFaqBranch(PersonRoot(), search_.Filter(library));
    ++faqRebuilds_;
    SetExpandCaption(faqExpand_, true);
    Button_ExpandFAQTreeClick();
    faqTree_->setUpdatesEnabled(true);
}

// The link tree is emptied on every change. It is refilled only when a library came and the
// operator may see libraries.
void KnowledgePanel::OnCannedUrlChangedImpl(const CannedUrl* library) {
    urlTree_->setUpdatesEnabled(false);
    urlTree_->clear();
    if (library && MaySeeLibraries()) {
        // AddLinkNodes gets no parent here, so each root's links and folders go to the top level.
        for (const auto& root : library->roots) AddLinkNodes(urlTree_, nullptr, *root);
        if (urlTree_->topLevelItemCount() > 0) urlTree_->setCurrentItem(urlTree_->topLevelItem(0));
    }
    urlTree_->setUpdatesEnabled(true);
}

// Without the right, the tree is left untouched and keeps what ShowNoLibraryRight put there.
void KnowledgePanel::FillFFileTree(const FUF* files) {
    if (!MaySeeLibraries()) return;
    fileTree_->clear();
    // A null list counts as empty.
    const size_t count = files ? files->List().Count() : 0;
    for (size_t i = 0; i < count; ++i) {
        // Each item keeps the file's id, name and size under the file roles; sending and
        // downloading read them back from there.
        const FUFItem* file = files->List().Item(i);
        auto* item = new QTreeWidgetItem(fileTree_, QStringList(Q(file->fna)));
        item->setIcon(0, Icon(QStyle::SP_FileIcon));
        item->setData(0, kFileIdRole, Q(file->fid));
        item->setData(0, kFileNameRole, Q(file->fna));
        item->setData(0, kFileSizeRole, file->fsz);
    }
    // An empty list gets one placeholder carrying the reserved id, so the tree is not left blank
    // and the placeholder can be neither sent nor downloaded.
    if (fileTree_->topLevelItemCount() == 0) {
        auto* item = new QTreeWidgetItem(fileTree_, QStringList(Q(Rules::kNoFileText)));
        item->setData(0, kFileIdRole, Q(Rules::kNoFileId));
    }
}

// The favourites menu is rebuilt from scratch on each change: two fixed entries and a separator,
// then the library's tree as links and submenus.
void KnowledgePanel::OnFavorChangedImpl(const Favor* library) {
    favorMenu_->clear();
    QAction* addFavor = favorMenu_->addAction(QString::fromUtf8("添加到收藏夹(&A)"));
    addFavor->setObjectName("MenuItem_AddFavor");
    connect(addFavor, &QAction::triggered, this,
            [this] { KnowledgeDialogs::OpenAddFavor(window(), agent_); });
    QAction* organise = favorMenu_->addAction(QString::fromUtf8("整理收藏夹(&O)"));
    organise->setObjectName("MenuItem_FavorMgr");
    connect(organise, &QAction::triggered, this,
            [this] { KnowledgeDialogs::OpenFavorOrganiser(window(), agent_); });
    favorMenu_->addSeparator();
    // The marker is a disabled entry with the rules' empty text, so it cannot be chosen.
    const auto empty = [](QMenu* menu) {
        menu->addAction(Q(Rules::kEmptyMenuText))->setEnabled(false);
    };
    // Walks a node's children into `menu` depth first, so a folder's submenu is complete before
    // its next sibling is added.
    std::function<void(QMenu*, const Util::Node*)> add = [&](QMenu* menu, const Util::Node* node) {
        for (const auto& owned : node->GetChildren()) {
            const Util::Node* child = owned.get();
            const Favor::NodeTag* tag = Favor::TagOf(child);
            // A tag of kind 1 is read as a link, and the node becomes an action that opens its
            // url. Every other node, tagged or not, becomes a submenu.
            if (tag && tag->kind == 1) {
                const std::string url = static_cast<const Favor::FavorTag*>(tag)->url;
                QAction* a =
                    menu->addAction(Icon(QStyle::SP_DirLinkIcon), MenuText(child->GetName()));
                // The url is captured by value, so the action does not read the library node when
                // it is triggered.
                connect(a, &QAction::triggered, this, [this, url] { OpenFavorUrl(url); });
                continue;
            }
            QMenu* sub = menu->addMenu(Icon(QStyle::SP_DirClosedIcon), MenuText(child->GetName()));
            add(sub, child);
            // An empty folder shows the disabled marker instead of an empty submenu.
            if (sub->actions().isEmpty()) empty(sub);
        }
    };
    if (library && library->GetRoot()) add(favorMenu_, library->GetRoot());
    // A count of three means only the two fixed entries and the separator are there, because the
    // library added nothing. The menu then gets the marker too.
    if (favorMenu_->actions().size() == 3) empty(favorMenu_);
}

// Ends the waiting state that FAQLoreSearshClick set: the caption returns and the box is enabled
// again, whatever the answer.
void KnowledgePanel::OnFAQLoreAnswerImpl(const FAQLore* answer, bool success) {
    loreSearch_->setText(Q(Rules::kSearchCaption));
    loreBox_->setEnabled(true);
    loreTree_->setUpdatesEnabled(false);
    loreTree_->clear();
    // Each group becomes a top-level folder with its whole subtree opened. The first group becomes
    // current and is scrolled to.
    if (success && answer) {
        for (const auto& group : answer->groups) {
            QTreeWidgetItem* node =
                Node(nullptr, loreTree_, Q(group->caption), {}, kDir, QStyle::SP_DirOpenIcon);
            AddLoreNodes(node, *group);
            ExpandAll(node);
        }
        if (loreTree_->topLevelItemCount() > 0) {
            loreTree_->setCurrentItem(loreTree_->topLevelItem(0));
            loreTree_->scrollToItem(loreTree_->topLevelItem(0));
        }
    } else {
        // A failure or a null answer shows a single information node of the no-answer kind.
        Node(nullptr, loreTree_, Q(Rules::kNoAnswerText), {}, kNoAnswerKind,
             QStyle::SP_MessageBoxInformation);
    }
    loreTree_->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Search, expansion, settings

void KnowledgePanel::AdvEditBtn_SearchStrChange() {
    // The branches are rebuilt only when search_.Update returns true for the new text.
    if (!search_.Update(S(searchBox_->text()))) return;
    RebuildSearchBranches();
}

// Refilters whichever libraries the session holds; a missing library leaves its branch as it was.
void KnowledgePanel::RebuildSearchBranches() {
    faqTree_->setUpdatesEnabled(false);
    if (agent_.FAQLibrary) {
        FillFaqBranch(CompanyRoot(), search_.Filter(agent_.FAQLibrary.get()));
        faqTree_->setCurrentItem(CompanyRoot());
    }
    if (agent_.PersonFAQLibrary)
        FillFaqBranch(PersonRoot(), search_.Filter(agent_.PersonFAQLibrary.get()));
    ++faqRebuilds_;
    // A search shows its matches with the folders that lead to them, all open; the button
    // then offers to close them.
    faqTree_->blockSignals(true);
    // Signals are blocked so the bulk expansion does not run OnItemExpanded for every node;
    // ShowFolderStates redraws the folder pictures afterwards.
    faqTree_->expandAll();
    faqTree_->blockSignals(false);
    ShowFolderStates(faqTree_);
    // The caption becomes "-" when either root has matches. With no matches it keeps its earlier
    // state.
    for (int i = 0; i < faqTree_->topLevelItemCount(); ++i)
        if (faqTree_->topLevelItem(i)->childCount() > 0) SetExpandCaption(faqExpand_, true);
    faqTree_->scrollToItem(CompanyRoot());
    faqTree_->setUpdatesEnabled(true);
}

// The question goes to the server as typed, and only its trimmed form is checked: blank text or
// the placeholder text sends nothing.
void KnowledgePanel::FAQLoreSearshClick() {
    const std::string question = S(loreBox_->text());
    const std::string trimmed = TrimText(question);
    if (!trimmed.empty() && trimmed != FaqSearch::kPlaceholder) {
        agent_.ActionGetFAQLoreXML(question);
        // No time-out: the box stays closed until the answer (or its failure) arrives.
        loreSearch_->setText(Q(Rules::kSearchingCaption));
        loreBox_->setEnabled(false);
    }
    // After a query is sent the box is disabled and does not take the focus; otherwise the box
    // takes the focus back.
    if (loreBox_->isEnabled() && loreBox_->isVisible()) loreBox_->setFocus();
}

// The button's caption is read as the state: "-" collapses, "+" expands, and the caption is then
// flipped. Either way the company root becomes current and is scrolled to.
void KnowledgePanel::Button_ExpandFAQTreeClick() {
    faqTree_->setUpdatesEnabled(false);
    const bool collapse = faqExpand_->text() == "-";
    // Blocked so the bulk change does not call OnItemExpanded per node; ShowFolderStates redraws
    // the pictures afterwards.
    faqTree_->blockSignals(true);
    if (collapse) {
        // The two roots stay open; everything below them closes.
        faqTree_->collapseAll();
        for (int i = 0; i < faqTree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = faqTree_->topLevelItem(i);
            if (KindOf(item) == kFirstDir) item->setExpanded(true);
        }
    } else {
        faqTree_->expandAll();
    }
    faqTree_->blockSignals(false);
    ShowFolderStates(faqTree_);
    SetExpandCaption(faqExpand_, !collapse);
    faqTree_->setCurrentItem(CompanyRoot());
    faqTree_->scrollToItem(CompanyRoot());
    faqTree_->setUpdatesEnabled(true);
}

// Works as the FAQ button does, but no root is kept open. The first link node, if there is one,
// becomes current.
void KnowledgePanel::Button_ExpandUrlTreeClick() {
    const bool collapse = urlExpand_->text() == "-";
    urlTree_->blockSignals(true);
    if (collapse) {
        urlTree_->collapseAll();
    } else {
        urlTree_->expandAll();
    }
    urlTree_->blockSignals(false);
    ShowFolderStates(urlTree_);
    SetExpandCaption(urlExpand_, !collapse);
    if (QTreeWidgetItem* first = urlTree_->topLevelItem(0)) {
        urlTree_->setCurrentItem(first);
        urlTree_->scrollToItem(first);
    }
}

// The button follows only the node just opened or closed: the link tree's button for a link node,
// the FAQ page's button for any other tree, the knowledge-base tree included. Example: closing one
// FAQ folder sets "+" even when other folders are still open.
void KnowledgePanel::OnItemExpanded(QTreeWidgetItem* item, bool expanded) {
    QToolButton* button = item->treeWidget() == urlTree_ ? urlExpand_ : faqExpand_;
    SetExpandCaption(button, expanded);
    if (KindOf(item) == kDir)
        item->setIcon(0, Icon(expanded ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

// kFaqPage is the FAQ tab, which the constructor added first.
void KnowledgePanel::ShowFirstPage() {
    pages_->setCurrentIndex(kFaqPage);
}

// Puts the stored search type on the check box and radios, then re-applies it as a click would,
// which also writes the type back to the configuration.
void KnowledgePanel::CheckBox_FaqClick(int searchType) {
    const Rules::SearchSetting setting = Rules::SettingOfType(searchType);
    checkFaq_->setChecked(setting.on);
    if (setting.on) (setting.nearInput ? radioInput_ : radioTree_)->setChecked(true);
    OnSearchSettingClick();
}

// With the search off, the count and both radios are disabled. The completer is wanted only when
// the search is on and the near-input radio is chosen.
void KnowledgePanel::OnSearchSettingClick() {
    const bool on = checkFaq_->isChecked();
    searchCount_->setEnabled(on);
    radioTree_->setEnabled(on);
    radioInput_->setEnabled(on);
    nearInput_ = on && radioInput_->isChecked();
    ReplyCompleter::SetWanted(nearInput_);
    // Every change is stored at once through SetFAQSearchType, so a round trip through
    // CheckBox_FaqClick writes back the type it was given.
    AppConfig::GeneralConfig::Instance().SetFAQSearchType(
        Rules::TypeOfSetting({on, radioInput_->isChecked()}));
}

// ---------------------------------------------------------------------------------------
// Using the entries

InputServices::Reply KnowledgePanel::TargetInput() const {
    // The chat input when the chat page is in front; otherwise the SMS input.
    return services_.IsChatPageInFront() ? InputServices::Reply::Chat : InputServices::Reply::Sms;
}

// The FAQ tree on the FAQ page. On any other page it is the knowledge-base tree, the only other
// tree the FAQ menu serves.
QTreeWidget* KnowledgePanel::AnswerTree() const {
    return pages_->currentIndex() == kFaqPage ? faqTree_ : loreTree_;
}

void KnowledgePanel::FocusChatInput() {
    if (services_.CanFocusMsgInput()) services_.FocusMsgInput();
}

// Appends a leaf FAQ answer to the target input. Folders, roots, other kinds and a disabled input
// return early, and then the focus stays where it was.
void KnowledgePanel::TreeView_FAQSearchTreeDblClick() {
    const InputServices::Reply target = TargetInput();
    try {
        QTreeWidgetItem* item = faqTree_->currentItem();
        if (!item || item->childCount() > 0 || !services_.IsReplyInputEnabled(target) ||
            KindOf(item) != kFaq)
            return;
        // The search is switched off around the append, so ReplyCompleter is not wanted while the
        // answer goes in. It is then switched back to its earlier state, and each switch stores
        // the search type.
        const bool wasOn = checkFaq_->isChecked();
        checkFaq_->setChecked(false);
        OnSearchSettingClick();
        // The short text typed for the synchronous search gives way to the answer.
        const std::string typed = services_.ReplyInputText(target);
        // Example: a search count of 5 gives limit 10, so GbkWidthPrefix is asked for a prefix of
        // 9. When the typed text plus a newline fits that prefix whole, it is taken as a search
        // string and cleared. Longer text stays, and the answer goes on a new line below it.
        const size_t limit = 2 * static_cast<size_t>(searchCount_->value());
        if (wasOn && GbkWidthPrefix(typed + "\n", limit - 1).size() == typed.size() + 1)
            services_.ClearReplyInput(target);
        services_.AppendReplyLine(target, ValueOf(item));
        checkFaq_->setChecked(wasOn);
        OnSearchSettingClick();
    } catch (const std::exception& e) {
        // The error is logged and the input still takes the focus.
        Log().Error("TMainForm::TreeView_FAQSearchTreeDblClick", e.what());
    }
    services_.FocusReplyInput(target);
}

// Shared by both answer trees and the edit-then-send entry. On the FAQ page a folder or answer
// node appends its value; on the knowledge-base page any node does.
void KnowledgePanel::TreeView_FAQTreeDblClick() {
    QTreeWidget* tree = AnswerTree();
    QTreeWidgetItem* item = tree->currentItem();
    const InputServices::Reply target = TargetInput();
    if (item && services_.IsReplyInputEnabled(target)) {
        const QString kind = KindOf(item);
        const bool lore = tree == loreTree_;
        if (kind == kDir || kind == kFaq || lore) {
            services_.AppendReplyLine(target, ValueOf(item));
            // A knowledge-base answer put into the chat input is also marked as one.
            if (lore && target == InputServices::Reply::Chat) services_.MarkKnowledgeAnswer();
        }
    }
    // The focus goes to the chat input through the services even when the text went to the SMS
    // input.
    FocusChatInput();
}

// Sends library text straight to the visitor without using the input: into the chat when there is
// a current visitor and the chat page is in front, otherwise as an SMS.
void KnowledgePanel::SendAnswer(const std::string& value) {
    const std::string text = TrimText(value);
    Visitor* visitor = agent_.GetCurVisitor();
    const bool chatPage = services_.IsChatPageInFront();
    if (visitor && chatPage) {
        // The answer is library text that other operators edit: it goes as escaped text
        // in every state, never as markup.
        const std::optional<QFont> inputFont = services_.ReplyInputFont(InputServices::Reply::Chat);
        const std::optional<FontAttributes> font =
            inputFont ? std::optional(FontAttributesOf(*inputFont)) : std::nullopt;
        const PreparedReply reply = PrepareReply(text, font, nullptr);
        // The visitor's state picks the route: a normal reply, a message into a chat the operator
        // has joined, or nothing. Only a message that was sent resets the visitor's new-message
        // state.
        switch (OutboundRouteFor(visitor->GetState(), LineOrigin::LibraryAnswer)) {
            case OutboundRoute::Reply:
                agent_.ActionSendMsg(visitor, reply.visitorForm, false, false, reply.displayForm);
                break;
            case OutboundRoute::Joined:
                agent_.ActionSendJoinedMsg(visitor, reply.visitorForm, false, false,
                                           reply.displayForm);
                break;
            case OutboundRoute::None:
                return;
        }
        services_.ResetVisitorNewMsgState(visitor);
        return;
    }
    // Off the chat path, the SMS goes only when there is no current visitor or when a current
    // phone visitor exists.
    if (visitor && !agent_.GetCurPhoneVisitor()) return;
    const std::optional<QFont> smsFont = services_.ReplyInputFont(InputServices::Reply::Sms);
    // The SMS input must exist, which is shown by it having a font, and must be enabled.
    if (!smsFont || !services_.IsReplyInputEnabled(InputServices::Reply::Sms)) return;
    agent_.ActionSendSmsMsg(TextToHtml(text, FontAttributesOf(*smsFont), true), 0);
}

// Only FAQ nodes are sent. A send that throws is swallowed, and the chat input takes the focus
// only while the main window is in front.
void KnowledgePanel::MenuItem_FAQ_SendToVisitorClick() {
    QTreeWidgetItem* item = AnswerTree()->currentItem();
    if (!item || KindOf(item) != kFaq) return;
    try {
        SendAnswer(ValueOf(item));
    } catch (...) {
        // A failed send leaves the chat as it was; the operator may try again.
    }
    if (services_.IsForegroundWindow()) FocusChatInput();
}

void KnowledgePanel::MenuItem_FAQ_CopyClick() {
    QTreeWidgetItem* item = AnswerTree()->currentItem();
    // Copies the stored value, not the caption; for a knowledge-base answer node the caption is a
    // fixed label and the value is the answer itself.
    if (item && KindOf(item) == kFaq) QGuiApplication::clipboard()->setText(Q(ValueOf(item)));
}

// On the chat page the link goes into the link box, where the operator pushes it; on any other
// page it is appended to the SMS input.
void KnowledgePanel::TreeView_UrlTreeDblClick() {
    QTreeWidgetItem* item = urlTree_->currentItem();
    const bool chatPage = services_.IsChatPageInFront();
    // Only leaf link nodes act, so folders and placeholders do nothing.
    if (item && item->childCount() == 0 && KindOf(item) == kUrl) {
        const QString url = Q(ValueOf(item));
        if (chatPage)
            urlBox_->setText(url);
        else
            services_.AppendReplyLine(InputServices::Reply::Sms, S(url));
    }
    // The box the link went to (or would have gone to) takes the focus when it can.
    if (!chatPage)
        services_.FocusReplyInput(InputServices::Reply::Sms);
    else if (urlBox_->isEnabled() && urlBox_->isVisible())
        urlBox_->setFocus();
}

// The link is pushed only when the visitor's state allows pushing, and it then also stays in the
// link box.
void KnowledgePanel::MenuItem_URL_SendToVisitorClick() {
    QTreeWidgetItem* item = urlTree_->currentItem();
    Visitor* visitor = agent_.GetCurVisitor();
    if (item && KindOf(item) == kUrl && visitor && Rules::MayPushLink(visitor->GetState())) {
        urlBox_->setText(Q(ValueOf(item)));
        Button_PushClick();
    }
    if (services_.IsForegroundWindow()) FocusChatInput();
}

void KnowledgePanel::MenuItem_URL_CopyClick() {
    QTreeWidgetItem* item = urlTree_->currentItem();
    if (item && KindOf(item) == kUrl) QGuiApplication::clipboard()->setText(Q(ValueOf(item)));
}

// Pushes the box's text as it stands, which includes the scheme prefix when nothing else was
// typed.
void KnowledgePanel::Button_PushClick() {
    services_.PushLink(S(urlBox_->text()));
}

void KnowledgePanel::TreeView_FFileDblClick() {
    QTreeWidgetItem* item = fileTree_->currentItem();
    Visitor* visitor = agent_.GetCurVisitor();
    // A menu opened before the tree was disabled must not send either.
    if (!item || !fileTree_->isEnabled() ||
        !services_.IsReplyInputEnabled(InputServices::Reply::Chat) || !visitor)
        return;
    const std::string fid = S(item->data(0, kFileIdRole).toString());
    // Placeholder items (no files, no right) carry an empty or the reserved id and send nothing.
    if (fid.empty() || fid == Rules::kNoFileId) return;
    // A visitor without a server of its own is on the main server.
    std::string server = visitor->ServerUrl;
    // With no server of the visitor's own and no main controller, the empty address goes as it is.
    if (server.empty() && agent_.GetMainController())
        server = agent_.GetMainController()->GetBaseUrl();
    // The file goes with the name and size stored on its item when the tree was filled.
    agent_.ActionSendFreUFile(visitor->ID, "2", fid, S(item->data(0, kFileNameRole).toString()),
                              item->data(0, kFileSizeRole).toInt(), server);
    services_.ResetVisitorNewMsgState(visitor);
}

void KnowledgePanel::MenuItem_DownFileClick() {
    QTreeWidgetItem* item = fileTree_->currentItem();
    if (!item) return;
    const std::string fid = S(item->data(0, kFileIdRole).toString());
    if (fid.empty() || fid == Rules::kNoFileId) return;
    // The rules build the address; when they give none, nothing opens.
    const std::optional<std::string> address =
        Rules::SharedFileAddress(agent_.DownloadFileUrl, agent_.GetCompanyId(), fid,
                                 S(item->data(0, kFileNameRole).toString()));
    if (address) WebPageOpener::Open(*address);
}

void KnowledgePanel::OpenFavorUrl(const std::string& url) {
    // A favourite opens only when the rules allow its url and the opener reports success. In every
    // other case the operator gets a notice.
    if (Rules::MayOpenFavorite(url) && WebPageOpener::Open(url)) return;
    Platform::GetDialogs().Ask(std::string(Rules::kOpenFailedText),
                               std::string(Rules::kNoticeCaption),
                               Platform::Box::kOk | Platform::Box::kIconInformation, nullptr);
}

// The panel is made on first use as a child of the main window and kept for later openings. Its
// placement takes off the chat tool bar's height, which is 0 when that bar is not known, and the
// status bar's height, which is 0 when the window is not a QMainWindow or has no status bar.
void KnowledgePanel::ToolButton3Click() {
    QWidget* main = window();
    if (!basePanel_) basePanel_ = new KnowledgeBasePanel(main);
    auto* mainWindow = qobject_cast<QMainWindow*>(main);
    const int status =
        mainWindow && mainWindow->statusBar() ? mainWindow->statusBar()->height() : 0;
    basePanel_->Open(chatToolBar_ ? chatToolBar_->height() : 0, status);
}

// Empties the link tree and both FAQ branches, reloads the library caches, and asks for the FAQ
// files twice: once with the company version and once with the personal version.
void KnowledgePanel::FAQ_CUR_CacheRefurClick() {
    faqTree_->setUpdatesEnabled(false);
    urlTree_->setUpdatesEnabled(false);
    try {
        urlTree_->clear();
        qDeleteAll(CompanyRoot()->takeChildren());
        qDeleteAll(PersonRoot()->takeChildren());
        agent_.ReadLibraryCaches(true);
        agent_.ActionGetFaqFile(agent_.FAQVersion, 0);
        agent_.ActionGetFaqFile(agent_.PersonFAQVersion, 1);
    } catch (const std::exception& e) {
        // The failure is logged and reported. Drawing is switched back on for both trees either
        // way, because those calls come after the catch.
        Log().Error("TMainForm::FAQ_CUR_CacheRefurClick", e.what());
        Platform::GetDialogs().Ask("导入数据出错！", std::string(Rules::kNoticeCaption),
                                   Platform::Box::kOk, nullptr);
    }
    urlTree_->setUpdatesEnabled(true);
    faqTree_->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Pop-up menus

void KnowledgePanel::Manage_FAQPopup() {
    // The three entries start disabled and are enabled only for the current node and the target
    // input.
    QAction* copy = Action("MenuItem_FAQ_Copy");
    QAction* send = Action("MenuItem_FAQ_SendToVisitor");
    QAction* edit = Action("MenuItem_FAQ_EditSendToVisitor");
    for (QAction* a : {copy, send, edit}) a->setEnabled(false);
    const bool faqPage = pages_->currentIndex() == kFaqPage;
    const Operator* me = agent_.GetOwnOperator();
    // Refresh and manage show only on the FAQ page, and manage also needs the library-management
    // right.
    Action("MenuItem_FAQ_CUR")->setVisible(faqPage);
    Action("MenuItem_Manage_FAQ")
        ->setVisible(faqPage && me && me->May(PermissionFlags::kManageLibraries));
    QTreeWidgetItem* item = AnswerTree()->currentItem();
    if (!item || KindOf(item) != kFaq) return;
    copy->setEnabled(true);
    // On the chat page, sending needs a current visitor whose state allows answers; elsewhere it
    // needs an enabled SMS input. Edit-then-send follows the same rule.
    bool sendable = false;
    if (services_.IsChatPageInFront()) {
        const Visitor* visitor = agent_.GetCurVisitor();
        sendable = visitor && Rules::MaySendAnswer(visitor->GetState());
    } else {
        sendable = services_.IsReplyInputEnabled(InputServices::Reply::Sms);
    }
    send->setEnabled(sendable);
    edit->setEnabled(sendable);
}

void KnowledgePanel::Manage_URLPopup() {
    QAction* copy = Action("MenuItem_URL_Copy");
    QAction* send = Action("MenuItem_URL_SendToVisitor");
    QAction* edit = Action("MenuItem_URL_EditSendToVisitor");
    for (QAction* a : {copy, send, edit}) a->setEnabled(false);
    QTreeWidgetItem* item = urlTree_->currentItem();
    if (!item || KindOf(item) != kUrl) return;
    copy->setEnabled(true);
    if (services_.IsChatPageInFront()) {
        const Visitor* visitor = agent_.GetCurVisitor();
        const bool sendable = visitor && Rules::MayPushLink(visitor->GetState());
        send->setEnabled(sendable);
        edit->setEnabled(sendable);
    } else {
        // Off the chat page only edit-then-send can be enabled, since its handler then puts the
        // link into the SMS input.
        edit->setEnabled(services_.IsReplyInputEnabled(InputServices::Reply::Sms));
    }
}

void KnowledgePanel::PopupMenuFifPopup() {
    QAction* download = Action("MenuItem_DownFile");
    QAction* send = Action("MenuItem_SendFile");
    download->setEnabled(false);
    send->setEnabled(false);
    QTreeWidgetItem* item = fileTree_->currentItem();
    if (!item) return;
    const std::string fid = S(item->data(0, kFileIdRole).toString());
    // Download needs a real file id. Sending needs one too, together with a current visitor whose
    // state allows files.
    const bool placeholder = fid.empty() || fid == Rules::kNoFileId;
    download->setEnabled(!placeholder);
    const Visitor* visitor = agent_.GetCurVisitor();
    send->setEnabled(!placeholder && visitor && Rules::MaySendFile(visitor->GetState()));
}

}  // namespace Kestrum::Velquin
