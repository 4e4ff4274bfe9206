#pragma once
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "knowledge/FaqSearch.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/frame/PaneSeams.h"
#include "util/Event.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kestrum::Velquin {

class BusinessAgent;
class CannedUrl;
class ControlRegistry;
class FAQ;
class FAQLore;
class FUF;
class Favor;
class KnowledgeBasePanel;
class PersonFAQ;

// The knowledge pane beside the chat: four pages ("常用语", "知识库", "常用链接",
// "常用文件") with the FAQ tree (roots "公司FAQ" and "个人FAQ") and its multi-keyword
// search, the knowledge-base question and its answer tree, the canned-link tree with the
// link push box, and the shared-file tree; plus the favourites menu the window puts into
// its menu bar. Each tree is rebuilt from copies of the library the session's event
// brings, so no node refers into a library the session may replace.
//
// What an entry does when used: a double click or "编辑后发送" puts it into the input of
// the page in front (the chat reply box, or the SMS input once one is given), "发送给访客"
// sends it at once (always as escaped text), the copy entries put it on the clipboard, a
// shared file is sent (347) or opened for download in the desktop browser, a favourite is
// opened in the desktop browser (web addresses only). GUI thread only.
class KnowledgePanel : public QWidget, public KnowledgePane {
    Q_OBJECT
public:
    // Tree node roles: the node's value and its kind ("FirstDir", "Dir", "FAQ", "Url",
    // "DIR"); shared-file nodes hold the file's ID, name and size instead.
    static constexpr int kValueRole = Qt::UserRole + 1;
    static constexpr int kKindRole = Qt::UserRole + 2;
    static constexpr int kFileIdRole = Qt::UserRole + 3;
    static constexpr int kFileNameRole = Qt::UserRole + 4;
    static constexpr int kFileSizeRole = Qt::UserRole + 5;
    enum Page { kFaqPage = 0, kLorePage = 1, kLinkPage = 2, kFilePage = 3 };

    KnowledgePanel(BusinessAgent& agent, MainWindowServices& services, ControlRegistry& controls,
                   QWidget* parent = nullptr);
    ~KnowledgePanel() override;

    // --- what the window calls ---
    void Bind(SessionEvents& events) override;
    void OnGroupInfoChangedImpl(GroupInfo* message) override;
    void ShowNoLibraryRight() override;
    void CheckBox_FaqClick(int searchType) override;
    void ShowFirstPage() override;
    // The page control goes into `place` (the SMS page's panel under its phone list) while
    // that page is in front, and back into this pane for null; the trees' hover tips start
    // afresh in the new place.
    void PlacePages(QWidget* place);
    // "收藏夹(&A)": made by the pane, rebuilt with every favourites library; the window
    // places it in its menu bar.
    QMenu* FavorMenu() const { return favorMenu_; }

    // --- library events ---
    void OnCompanyFAQChangedImpl(const FAQ* library);
    void OnPersonFAQChangedImpl(const PersonFAQ* library);
    void OnCannedUrlChangedImpl(const CannedUrl* library);
    void FillFFileTree(const FUF* files);
    void OnFavorChangedImpl(const Favor* library);
    void OnFAQLoreAnswerImpl(const FAQLore* answer, bool success);

    // --- the operator's gestures ---
    void AdvEditBtn_SearchStrChange();
    void FAQLoreSearshClick();
    void Button_ExpandFAQTreeClick();
    void Button_ExpandUrlTreeClick();
    void OnSearchSettingClick();
    void TreeView_FAQSearchTreeDblClick();
    // The knowledge tree's double click, and "编辑后发送" of the FAQ menu.
    void TreeView_FAQTreeDblClick();
    void MenuItem_FAQ_SendToVisitorClick();
    void MenuItem_FAQ_CopyClick();
    // The link tree's double click, and "编辑后发送" of the link menu.
    void TreeView_UrlTreeDblClick();
    void MenuItem_URL_SendToVisitorClick();
    void MenuItem_URL_CopyClick();
    // The file tree's double click, and "发送给访客" of the file menu.
    void TreeView_FFileDblClick();
    void MenuItem_DownFileClick();
    void Button_PushClick();
    // "添加知识库": the knowledge-base page in a panel over the window.
    void ToolButton3Click();
    // "刷新": the libraries again from the caches, and newer files asked of the server.
    void FAQ_CUR_CacheRefurClick();
    void OpenFavorUrl(const std::string& url);
    // The pop-up menus' entries for the selection, as each menu does when it opens.
    void Manage_FAQPopup();
    void Manage_URLPopup();
    void PopupMenuFifPopup();

    // --- parts, for the window and tests ---
    QTabWidget* Pages() const { return pages_; }
    QTreeWidget* FaqTree() const { return faqTree_; }
    QTreeWidget* LoreTree() const { return loreTree_; }
    QTreeWidget* UrlTree() const { return urlTree_; }
    QTreeWidget* FileTree() const { return fileTree_; }
    QLineEdit* SearchBox() const { return searchBox_; }
    QLineEdit* LoreBox() const { return loreBox_; }
    QLineEdit* UrlBox() const { return urlBox_; }
    QToolButton* LoreSearchButton() const { return loreSearch_; }
    QToolButton* FaqExpandButton() const { return faqExpand_; }
    QToolButton* UrlExpandButton() const { return urlExpand_; }
    QCheckBox* SearchCheck() const { return checkFaq_; }
    QRadioButton* TreeRadio() const { return radioTree_; }
    QRadioButton* InputRadio() const { return radioInput_; }
    QSpinBox* SearchCount() const { return searchCount_; }
    QMenu* FaqMenu() const { return faqMenu_; }
    QMenu* UrlMenu() const { return urlMenu_; }
    QMenu* FileMenu() const { return fileMenu_; }
    QAction* Action(const char* name) const;
    // The hover tip of a node: for an FAQ entry, an answer or a link, its text as title
    // over its value ("空" when empty), both escaped; "" for any other node.
    static QString TipOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* CompanyRoot() const;
    QTreeWidgetItem* PersonRoot() const;
    KnowledgeBasePanel* BasePanel() const { return basePanel_; }
    // The chat page's tool bar, whose height "添加知识库" keeps its panel above.
    void SetChatToolBar(QWidget* toolBar) { chatToolBar_ = toolBar; }
    // How many times the FAQ branches were drawn (a search that changes nothing draws
    // none).
    int FaqRebuildCount() const { return faqRebuilds_; }

protected:
    // The trees' hover tips, a click on the selected folder's text that opens or closes it
    // with everything below it, and "http://" in the empty link box as it takes the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFaqPage();
    void BuildLorePage();
    void BuildLinkPage();
    void BuildFilePage();
    void BuildMenus();
    void ApplyEdition();
    bool MaySeeLibraries() const;
    void FillFaqBranch(QTreeWidgetItem* root, const std::vector<FaqTreeNode>& nodes);
    void RebuildSearchBranches();
    // The input of the page in front: the chat reply box on the chat page, else the SMS
    // input (both reached through the window's services).
    InputServices::Reply TargetInput() const;
    QTreeWidget* AnswerTree() const;
    void FocusChatInput();
    void SendAnswer(const std::string& value);
    // An expanded or collapsed node sets its tree's expand button and folder picture.
    void FollowExpansion(QTreeWidget* tree);
    void OnItemExpanded(QTreeWidgetItem* item, bool expanded);

    BusinessAgent& agent_;
    MainWindowServices& services_;
    ControlRegistry& controls_;
    Util::EventBinding events_;
    FaqSearch search_;
    bool nearInput_ = false;
    bool noRight_ = false;
    int faqRebuilds_ = 0;

    QTabWidget* pages_ = nullptr;
    QLineEdit* searchBox_ = nullptr;
    QToolButton* searchSet_ = nullptr;
    QToolButton* faqExpand_ = nullptr;
    QWidget* searchSetPanel_ = nullptr;
    QCheckBox* checkFaq_ = nullptr;
    QRadioButton* radioTree_ = nullptr;
    QRadioButton* radioInput_ = nullptr;
    QSpinBox* searchCount_ = nullptr;
    QTreeWidget* faqTree_ = nullptr;
    QLineEdit* loreBox_ = nullptr;
    QToolButton* loreSearch_ = nullptr;
    QToolButton* addLore_ = nullptr;
    QTreeWidget* loreTree_ = nullptr;
    QLineEdit* urlBox_ = nullptr;
    QToolButton* pushButton_ = nullptr;
    QToolButton* urlExpand_ = nullptr;
    QTreeWidget* urlTree_ = nullptr;
    QTreeWidget* fileTree_ = nullptr;
    QMenu* faqMenu_ = nullptr;
    QMenu* urlMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* favorMenu_ = nullptr;
    KnowledgeBasePanel* basePanel_ = nullptr;
    QPointer<QWidget> chatToolBar_;
};

}  // namespace Kestrum::Velquin
