#pragma once
#include <QString>
#include <string>

#include "session/webtabs/WebTabCommands.h"

class QWebEngineView;
class QWidget;

namespace Kestrum::Velquin {

// A browser for a server page inside a dialog: the web tabs' off-the-record profile and
// page rules (certificate errors refused, new windows to the desktop browser).
QWebEngineView* NewServerPageView(QWidget* parent);

// Sends one browser to the addresses the page commands build (already percent-encoded).
class ViewNavigator : public WebNavigator {
public:
    explicit ViewNavigator(QWebEngineView* view) : view_(view) {}
    void Navigate(const std::string& url) override;

private:
    QWebEngineView* view_;
};

// The script that hands `text` to the page function "setInviteContent": the text goes in
// as a JSON string literal, so no character of it can end the literal or add a statement.
// It evaluates to false, without an error, when the page has no such function.
QString InviteContentScript(const QString& text);

}  // namespace Kestrum::Velquin
