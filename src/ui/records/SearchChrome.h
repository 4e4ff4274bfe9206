#pragma once
#include <QString>
#include <functional>
#include <string>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace Kestrum::Velquin {

// The parts the card search and the chat search share: the choice between the system's
// recommendation and custom conditions with their two panels, the paging row, the
// buttons and the status line. Each dialog names the controls as its form does.
class SearchChrome {
public:
    struct Names {
        const char* search;
        const char* ok;
        const char* cancel;
        const char* lastPage;
        const char* nextPage;
    };

    // The two modes and the recommendation panel, whose second line says what is the same
    // (`sameAddressLine`); the custom panel is left for the dialog to fill.
    void AddModes(QVBoxLayout* top, const char* sameAddressLine);
    // "上一页", the page label and "下一页" in one row.
    QHBoxLayout* MakePagingRow(const Names& names);
    // "立即查找", the OK button captioned `okCaption`, "关闭", then the status line.
    void AddButtons(QVBoxLayout* top, const Names& names, const char* okCaption);
    // Shows the panel of the mode chosen and ticks its button.
    void ChooseMode(bool recommended);
    void SetStatus(const std::string& text);
    // Searching and paging are open while not busy and there is a page to go to.
    void UpdatePaging(bool busy);
    // Goes to page `page`: `clear` empties the results shown, the status names the page (or
    // reads `searching` for the first one), then `request` asks for it.
    void BeginPage(int page, const char* searching, const std::function<void()>& clear,
                   const std::function<void(int)>& request);

    // The paging of the last answer, counted from 0.
    int total = 0;
    int pageCount = 0;
    int currentPage = 0;

    QRadioButton* radioAuto = nullptr;
    QRadioButton* radioCustom = nullptr;
    QWidget* panelAuto = nullptr;
    QWidget* panelCustom = nullptr;
    QPushButton* lastPage = nullptr;
    QLabel* labelPage = nullptr;
    QPushButton* nextPage = nullptr;
    QPushButton* search = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QLabel* status = nullptr;
};

// A label that shows its text as text.
QLabel* PlainLabel(const char* text);

}  // namespace Kestrum::Velquin
