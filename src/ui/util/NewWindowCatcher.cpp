#include "ui/util/NewWindowCatcher.h"

#include <QTimer>
#include <QVariant>
#include <QWebEngineView>

#include "ui/util/OperatorInput.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/util/WebPageOpener.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

NewWindowCatcher::NewWindowCatcher(QWebEnginePage& opener)
    : QWebEnginePage(opener.profile(), &opener),
      opener_(opener),
      pressed_(OperatorInput::TakePress(QWebEngineView::forPage(&opener))) {
    connect(this, &QWebEnginePage::loadFinished, this, &QObject::deleteLater);
    QTimer::singleShot(kLifetimeMs, this, &QObject::deleteLater);
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    if (!done_) {
        // An item of the view's menu makes its window while the menu triggers it, before the
        // menu has said that it chose: that press comes after the window, before its address.
        if (!pressed_) pressed_ = OperatorInput::TakePress(QWebEngineView::forPage(&opener_));
        // Logged once for each opener page: a page may ask again and again.
        static const char* const kRefusalLogged = "velquinWindowRefusalLogged";
        if (!pressed_ && !opener_.property(kRefusalLogged).toBool()) {
            opener_.setProperty(kRefusalLogged, true);
            Log().Warn("NewWindowCatcher",
                       "a new window the operator did not click for opens nothing");
        }
        // A redirect of the first address asks again: the browser gets one address.
        if (pressed_ && IsWebAddress(url))
            WebPageOpener::Open(url.toString(QUrl::FullyEncoded).toStdString());
    }
    done_ = true;
    deleteLater();
    return false;
}

}  // namespace Kestrum::Velquin
