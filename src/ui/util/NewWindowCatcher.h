#pragma once
#include <QWebEnginePage>

namespace Kestrum::Velquin {

// What a page gets when it asks for a new window (a link with a target, `window.open`; the
// server's pages and the advertisement get one only on the operator's click): no
// window opens. The first address the new window is asked to load goes to the desktop's
// browser when it is a web address and the window came of the operator's own press in the
// opener's view (OperatorInput::TakePress, once for each press, when the window is made or,
// for an item of the view's menu, when its address comes; the engine also counts a key typed
// into the page as the operator's gesture), and the catcher goes. An address that never
// comes to that ("mailto:" and other schemes the engine refuses, a top-level "data:" page it
// blocks) must not leave a hidden page behind: the catcher also goes when its first load
// ends, whatever the outcome, and after kLifetimeMs at most. It belongs to the page that
// opened it, so it goes with that page too.
class NewWindowCatcher : public QWebEnginePage {
public:
    static constexpr int kLifetimeMs = 5000;

    explicit NewWindowCatcher(QWebEnginePage& opener);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QWebEnginePage& opener_;  // its parent
    bool done_ = false;
    bool pressed_ = false;  // the window came of the operator's press
};

}  // namespace Kestrum::Velquin
