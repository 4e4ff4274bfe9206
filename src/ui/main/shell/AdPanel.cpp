#include "ui/main/shell/AdPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "ui/util/WebPageOpener.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/util/NewWindowCatcher.h"
#include "ui/util/OperatorInput.h"
#include "ui/util/OffTheRecordProfile.h"
#include "ui/util/WebOnlyPage.h"
#include "util/Loger.h"
#include "util/SecretMask.h"
#include "util/UrlPolicy.h"

namespace Kestrum::Velquin {
namespace {

// The advertisement's page: its boxes as every web page's (WebOnlyPage), and a link the
// operator clicks leaves for the desktop's browser, once for each press. The engine calls a
// script's `location.href = ...` and its `a.click()` a clicked link too: without the
// operator's press in the view (OperatorInput) the address goes nowhere, and the page stays.
class AdPage : public WebOnlyPage {
public:
    AdPage(QWebEngineProfile* profile, QObject* parent) : WebOnlyPage(profile, parent) {
        OperatorInput::Watch();
    }
    // A new advertisement: its first refused link is logged again.
    void NewAdvertisement() { refusalLogged_ = false; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!MayNavigate(url, isMainFrame)) return false;
        if (type == NavigationTypeLinkClicked && isMainFrame) {
            const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
            if (OperatorInput::TakePress(QWebEngineView::forPage(this))) {
                WebPageOpener::Open(address);
            } else if (!refusalLogged_) {
                // Once for the page: a script may ask again and again.
                refusalLogged_ = true;
                Log().Warn("AdPanel::OpenLink",
                           "not opened, the operator did not click it: " + MaskSecrets(address));
            }
            return false;
        }
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(*this); }

private:
    bool refusalLogged_ = false;
};

}  // namespace

QWebEngineProfile* AdPanel::Profile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = NewOffTheRecordProfile();
        profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                          false);
        // As on the server's pages: a new window only on the operator's click.
        profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }
    return profile;
}

AdPanel::AdPanel(MainWindowServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setAccessibleName(QString::fromUtf8("广告"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    header_ = new QLabel(QString::fromUtf8("收到一条新广告"), this);
    header_->setTextFormat(Qt::PlainText);
    close_ = new QPushButton(QString::fromUtf8("关闭"), this);
    close_->setAccessibleName(QString::fromUtf8("关闭广告"));
    connect(close_, &QPushButton::clicked, this, &AdPanel::ClosePanel);
    top->addWidget(header_, 1);
    top->addWidget(close_);
    layout->addLayout(top);
    hide();
}

bool AdPanel::ShowAdvertisement(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!Util::IsWebAddress(url) || !address.isValid()) {
        Log().Warn("TMainForm::OnAdvertisementImpl", "not a web address: " + url);
        return false;
    }
    services_.NotifyEvent(13, "您收到了一条广告", "", "");
    services_.SetNavigationBarShown(false);
    show();
    address_ = address;
    if (loader_) {
        loader_(address_);
        return true;
    }
    if (!view_) {
        view_ = new QWebEngineView(this);
        view_->setPage(new AdPage(Profile(), view_));
        view_->setAccessibleName(QString::fromUtf8("广告内容"));
        layout()->addWidget(view_);
    }
    auto* page = static_cast<AdPage*>(view_->page());
    page->NewAdvertisement();
    page->Navigate(address_);
    return true;
}

void AdPanel::ClosePanel() {
    hide();
    services_.SetNavigationBarShown(true);
}

}  // namespace Kestrum::Velquin
