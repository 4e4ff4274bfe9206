/*
 * Builds the knowledge-base panel: a hidden child of the main window with a caption, a close
 * button and a web view on the server-page profile. Open sizes, places and shows the panel, then
 * asks the navigation manager to load the page through the Navigator. The Navigator accepts only
 * web addresses and records the address it loaded in loaded_.
 */
#include "ui/knowledge/KnowledgeBasePanel.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "session/webtabs/TWebPageNavigationManager.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/widgets/TWebPageFrame.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {

class KnowledgeBasePanel::Navigator : public WebNavigator {
public:
    explicit Navigator(KnowledgeBasePanel& panel) : panel_(panel) {}
    void Navigate(const std::string& url) override {
        // Any other address is ignored, leaving both the view and loaded_ as they were.
        if (!Util::IsWebAddress(url)) return;
        panel_.loaded_ = QString::fromStdString(url);
        NavigateView(*panel_.view_, QUrl(panel_.loaded_));
    }

private:
    KnowledgeBasePanel& panel_;
};

KnowledgeBasePanel::KnowledgeBasePanel(QWidget* window)
    : QWidget(window), navigator_(std::make_unique<Navigator>(*this)) {
    setObjectName("AdvPanel1");
    setAccessibleName(QString::fromUtf8("添加知识库"));
    setAutoFillBackground(true);
    setStyleSheet("#AdvPanel1 { border: 1px solid #7A96DF; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* head = new QHBoxLayout;
    caption_ = new QLabel(QString::fromUtf8("添加知识库"), this);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setAccessibleName(caption_->text());
    head->addWidget(caption_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName("AdvPanel1Close");
    close_->setText("×");
    close_->setToolTip(QString::fromUtf8("关闭"));
    close_->setAccessibleName(QString::fromUtf8("关闭"));
    // Closing only hides the panel; the view and its page stay for the next Open.
    connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    head->addWidget(close_);
    layout->addLayout(head);
    view_ = new QWebEngineView(this);
    view_->setObjectName("CppWebBrowser8");
    view_->setAccessibleName(QString::fromUtf8("知识库页面"));
    view_->setPage(TWebPageFrame::NewServerPage(view_));
    layout->addWidget(view_, 1);
    hide();
}

KnowledgeBasePanel::~KnowledgeBasePanel() {
    // The manager is told to drop the navigator before the navigator is destroyed along with the
    // panel.
    TWebPageNavigationManager::GetInstance().Forget(*navigator_);
}

void KnowledgeBasePanel::Open(int chatToolBarHeight, int statusBarHeight) {
    // Hidden first, so the resize and the move are not seen on screen.
    hide();
    resize(470, 400);
    const QWidget* window = parentWidget();
    // Example: a 1200 × 800 window with a 30-pixel chat tool bar and a 20-pixel status bar gives
    // left 1200 - 470 - 13 = 717 and top 800 - 30 - 20 - 400 - 63 = 287. Either value is clamped
    // to 0 when the window is too small.
    const int left = window->width() - width() - 13;
    const int top = window->height() - chatToolBarHeight - statusBarHeight - height() - 63;
    move(std::max(0, left), std::max(0, top));
    show();
    raise();
    TWebPageNavigationManager::GetInstance().NavigateFaqLore(*navigator_, 0);
}

}  // namespace Kestrum::Velquin
