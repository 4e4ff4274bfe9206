/*
 * Helpers for dialogs that show server pages. One creates a browser with the server-page rules of
 * TWebPageFrame, one loads command-built addresses into a single browser, and one builds the
 * script that hands invitation text to the page.
 */
#include "ui/chat/dialogs/ServerPageView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEngineView>

#include "ui/util/WebOnlyPage.h"
#include "ui/widgets/TWebPageFrame.h"

namespace Kestrum::Velquin {

QWebEngineView* NewServerPageView(QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    view->setPage(TWebPageFrame::NewServerPage(view));
    return view;
}

void ViewNavigator::Navigate(const std::string& url) {
    // StrictMode makes a malformed address an invalid QUrl instead of a corrected one.
    NavigateView(*view_, QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

// For the text a"b, the array is ["a\"b"], and dropping the first and last byte leaves "a\"b".
QString InviteContentScript(const QString& text) {
    // A one-element JSON array, brackets dropped: the element's string literal.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    // The comma expression calls the function and then yields true.
    return QStringLiteral("(typeof setInviteContent === 'function') ? (setInviteContent(") +
           literal + QStringLiteral("), true) : false");
}

}  // namespace Kestrum::Velquin
