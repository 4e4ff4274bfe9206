/*
 * Builds the blocking dialog as two tabs, each a server page view above a plain-text note, with
 * only the IP tab shown at first, and a close button that accepts the dialog. Each view gets its
 * own ViewNavigator, and ShowServerBlockPage picks the tab by kind and passes that tab's navigator
 * and the given values to the page navigation manager.
 */
#include "ui/chat/dialogs/TPreventForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "session/webtabs/TWebPageNavigationManager.h"
#include "ui/chat/dialogs/ServerPageView.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

using FormUi::Name;
using FormUi::U;

// One page: the server page over its explanation.
QWidget* BlockPage(QWebEngineView*& browser, const char* objectName, const char* note) {
    auto* page = new QWidget;
    // The view is handed back through `browser`, so the caller's member is set while the tab is
    // being added.
    browser = NewServerPageView(page);
    browser->setObjectName(QString::fromLatin1(objectName));
    auto* label = new QLabel(U(note), page);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Name(label, label->text());
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(browser, 1);
    layout->addWidget(label);
    return page;
}

}  // namespace

TPreventForm::TPreventForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PreventForm"));
    setWindowTitle(U("访客阻止设置"));
    setModal(true);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(
        BlockPage(ipBrowser_, "CppWebBrowser1",
                  "服务器IP阻止：在设定时间范围内对所有客服有效；阻止访客：阻止后看不到该访客的"
                  "任何信息；阻止对话：可以看到访客的信息，但不能对话"),
        U("服务器IP阻止"));
    pages_->addTab(
        BlockPage(loginBrowser_, "CppWebBrowser2",
                  "登录用户阻止：在设定时间范围内对所有客服有效；阻止访客：阻止后看不到该访客的"
                  "任何信息；阻止对话：可以看到访客的信息，但不能对话"),
        U("登录用户阻止"));
    // The login tab starts hidden, so a dialog shown without a call of ShowServerBlockPage offers
    // only the IP tab.
    pages_->setTabVisible(kLoginPage, false);
    Name(ipBrowser_, pages_->tabText(kIpPage));
    Name(loginBrowser_, pages_->tabText(kLoginPage));

    close_ = new QPushButton(U("关闭"), this);
    close_->setObjectName(QStringLiteral("Button1"));
    Name(close_, close_->text());
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    setFixedSize(863, 521);

    // The views exist only after the addTab calls above have run BlockPage, so the navigators must
    // be made after them.
    ipNavigator_ = std::make_unique<ViewNavigator>(ipBrowser_);
    loginNavigator_ = std::make_unique<ViewNavigator>(loginBrowser_);
}

TPreventForm::~TPreventForm() = default;

void TPreventForm::ShowServerBlockPage(int kind, const std::string& ip, const std::string& userId,
                                       const std::string& loginName) {
    auto& pages = TWebPageNavigationManager::GetInstance();
    // Each kind shows its own tab and hides the other, so a second call with the other kind still
    // leaves exactly one tab; a kind other than 1 or 2 changes neither the tabs nor the pages.
    if (kind == kServerIp) {
        pages_->setTabVisible(kIpPage, true);
        pages_->setTabVisible(kLoginPage, false);
        pages_->setCurrentIndex(kIpPage);
        pages.NavigateServerPreventIP(*ipNavigator_, 1, ip);
    } else if (kind == kLoginUser) {
        pages_->setTabVisible(kLoginPage, true);
        pages_->setTabVisible(kIpPage, false);
        pages_->setCurrentIndex(kLoginPage);
        pages.NavigateServerPreventLogin(*loginNavigator_, 1, userId, loginName);
    }
}

}  // namespace Kestrum::Velquin
