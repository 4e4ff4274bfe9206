#pragma once
#include <QDialog>
#include <string>
#include <utility>

#include "crm/RecordAnswers.h"
#include "ui/records/RecordUi.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace Kestrum::Velquin {

class TCRMManager;

// What the card search and the chat search share: the choice between the system's
// recommendation and custom conditions with their two panels, the result tab with its
// paging row, the buttons and the status line; the busy state while a request of the
// dialog is outstanding; searching and paging. Each request carries its own answer
// (Answer), which reaches the dialog only while the showing that asked lasts.
//
// A dialog builds its window in this order: AddModes, its conditions into PanelCustom,
// its result page (with MakePagingRow) through AddResultsTab, its help lines, AddButtons,
// then FinishBuild. It says what a search asks for (RequestPage, whose answer goes through
// AnswerPage), what a page shows (ShowPage, its rows, EndPage) and what the OK button
// needs (CanTake).
class RecordSearchDialog : public QDialog {
    Q_OBJECT
public:
    // The object names of the buttons as each dialog's form gives them.
    struct Names {
        const char* search;
        const char* ok;
        const char* cancel;
        const char* lastPage;
        const char* nextPage;
    };
    ~RecordSearchDialog() override;

    bool IsBusy() const { return busy_.IsBusy(); }

protected:
    // `searching` is the status of the first page.
    RecordSearchDialog(TCRMManager& manager, const char* searching, QWidget* parent = nullptr);

    // --- building ---
    QVBoxLayout* Top() const { return top_; }
    // The two modes and the recommendation panel, whose second line says what is the same
    // (`sameAddressLine`); the custom panel (PanelCustom) is left for the dialog to fill.
    void AddModes(const char* sameAddressLine);
    // "上一页", the page label and "下一页" in one row.
    QHBoxLayout* MakePagingRow(const Names& names);
    // The result page in its tab "查询结果", given the room left.
    QTabWidget* AddResultsTab(QWidget* page);
    // "立即查找", the OK button captioned `okCaption`, "关闭", then the status line; the
    // buttons search, page, accept (while OK is enabled) and close.
    void AddButtons(const Names& names, const char* okCaption);
    // The recommendation chosen, the actions enabled as they start.
    void FinishBuild();

    // --- what each dialog adds ---
    // Captions and fields that depend on what the caller set (called when it is shown).
    virtual void PrepareShow() {}
    // Validates the conditions and stores them for the search; false after a message.
    virtual bool CheckConditions() = 0;
    // Empties the results shown (a new page is asked for).
    virtual void ClearResults() = 0;
    // Asks the record manager for `page` with the stored conditions; the request's answer
    // is AnswerPage's.
    virtual void RequestPage(int page) = 0;
    // The page asked for did not come (the reply answered another request).
    virtual void PageFailed() = 0;
    // The OK button may be used.
    virtual bool CanTake() const = 0;

    // --- for the dialog's handlers ---
    // `answer` guarded for the current showing: an answer that arrives after the dialog
    // closed, or was shown again, reaches nobody.
    template <class F>
    auto Answer(F&& answer) {
        return RecordUi::Guarded(
            this, [this, showing = showing_, answer = std::forward<F>(answer)](auto&&... args) {
                if (showing == showing_) answer(std::forward<decltype(args)>(args)...);
            });
    }
    // The answer of a page request: `show` shows a page that came, PageFailed the rest.
    template <class Entry, class Show>
    RecordAnswer::Page<Entry> AnswerPage(Show&& show) {
        return Answer([this, show = std::forward<Show>(show)](const RecordPage<Entry>* page) {
            if (page)
                show(*page);
            else
                PageFailed();
            EndWait();
        });
    }
    // Shows the mode's panel and ticks its button.
    void ChooseMode(bool recommended);
    void SetStatus(const std::string& text);
    void SetBusy(bool busy) { busy_.Set(busy); }
    // Goes to page `page` (from 0): the results go, the status names the page, the
    // request goes out.
    void GoToPage(int page);
    // A page arrived: its paging is kept and shown in the page label and the tab.
    void ShowPage(int total, int pageCount, int currentPage);
    // The page is shown: the status becomes `status`.
    void EndPage(const std::string& status);
    // A request of the dialog went out; EndWait when its answer came.
    void BeginWait();
    void EndWait();
    // Brings searching, paging and OK up to date.
    void UpdateActions();

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    TCRMManager& manager_;
    // The kind of the last search: the recommendation or the custom conditions.
    bool recommended_ = true;
    // The paging of the last answer, counted from 0.
    int total_ = 0;
    int pageCount_ = 0;
    int currentPage_ = 0;

    QRadioButton* radioAuto_ = nullptr;
    QRadioButton* radioCustom_ = nullptr;
    QWidget* panelAuto_ = nullptr;
    QWidget* panelCustom_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPushButton* lastPage_ = nullptr;
    QLabel* labelPage_ = nullptr;
    QPushButton* nextPage_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* status_ = nullptr;

private:
    void FormShow();
    void Search();

    const char* searching_;
    QVBoxLayout* top_;
    RecordUi::Busy busy_;
    // The requests whose answers are awaited.
    int waiting_ = 0;
    // Counts the showings: a request's answer belongs to the showing that asked.
    int showing_ = 0;
};

}  // namespace Kestrum::Velquin
