#pragma once
#include <QWebEnginePage>

namespace Kestrum::Velquin {

// A page that follows web addresses only (Util::IsWebAddress). Any other navigation, made
// by a link, a script, a redirect or a frame, is refused: the web engine would hand an
// address of a scheme it has no handler for ("mailto:", "tel:", a scheme some program of
// the desktop registered) to the desktop's opener, which would start that program with
// everything the console holds open. Every page the console shows a server's or another
// site's content in derives from it or refuses as strictly.
class WebOnlyPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}  // namespace Kestrum::Velquin
