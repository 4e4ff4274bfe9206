#pragma once
#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;
class QWebEngineView;

namespace Kestrum::Velquin {

// "添加知识库": a panel over the main window (470 × 400, near its lower right corner)
// that shows the server's knowledge-base page in a browser of the server-page profile.
// Only web addresses are loaded. Closed by its button; shown again by the next opening.
class KnowledgeBasePanel : public QWidget {
    Q_OBJECT
public:
    explicit KnowledgeBasePanel(QWidget* window);
    ~KnowledgeBasePanel() override;

    // Places the panel over `window`, shows it and opens the page (only when the session
    // changed since it was last opened here).
    void Open(int chatToolBarHeight, int statusBarHeight);

    QWebEngineView* Browser() const { return view_; }
    // The address last loaded; empty before.
    QString LoadedUrl() const { return loaded_; }

private:
    class Navigator;
    QLabel* caption_ = nullptr;
    QToolButton* close_ = nullptr;
    QWebEngineView* view_ = nullptr;
    std::unique_ptr<Navigator> navigator_;
    QString loaded_;
};

}  // namespace Kestrum::Velquin
