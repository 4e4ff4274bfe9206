#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "knowledge/SuggestionList.h"

class QCompleter;
class QListView;
class QStandardItemModel;
class QTextEdit;

namespace Kestrum::Velquin {

class BusinessAgent;

// The suggestion drop-down of a reply input: while the operator types, the company FAQ,
// personal FAQ and canned-link entries whose title or content holds every word of the
// start of the text are offered under the input; picking one replaces the input's text by
// the entry's content (the answer or the link's address). The list is rebuilt from the
// first 2 × N display columns of the text (N: `searchCount`; ASCII one column, other
// characters two) whenever that start changes, and the drop-down shows only while the
// text is no longer than that start. The rows are copies of the library entries, so a
// library replaced while the drop-down is open changes nothing under it.
//
// Keys: Enter, Return or Tab on the open list picks the current row, and neither that key
// nor its repeats reach the input (so the pick does not also send the reply); Escape
// closes the list; holding Ctrl switches the drop-down off until it is released. The
// completer is a child of its input and lives as long as it does. GUI thread only.
class ReplyCompleter : public QObject {
    Q_OBJECT
public:
    // Attaches a completer to `input` over the session's libraries (once: a second call
    // gives the first completer).
    static ReplyCompleter* Attach(QTextEdit& input, BusinessAgent& agent);
    // The completer attached to `input`, or null.
    static ReplyCompleter* Of(const QTextEdit* input);

    // The operator's synchronous-search setting, for every completer: on, the inputs'
    // changes rebuild the list and show the drop-down; off (the start), every drop-down
    // closes and stays closed.
    static void SetWanted(bool on);
    static bool Wanted();
    // N of the rule above (at least 1; 5 at start).
    static void SetSearchCount(int count);
    static int SearchCount();

    // After a send: the list, the remembered start and the drop-down are cleared.
    void Reset();
    // Closes the drop-down.
    void CloseList();

    // The rows offered (copies), in order.
    const std::vector<Suggestion>& Rows() const { return rows_; }
    bool IsListVisible() const;
    QCompleter* Completer() const { return completer_; }
    QListView* Popup() const { return popup_; }
    // Picks a row as a click or Enter on it does; false outside the list.
    bool Activate(int row);

    // The process-wide suggestion list that every completer rebuilds (the last rebuild).
    static const SuggestionList& SharedList();

signals:
    // A row was picked and the input now holds its content.
    void activated(const QString& content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReplyCompleter(QTextEdit& input, BusinessAgent& agent);
    void OnTextChanged();
    void ShowList();
    void FillModel();

    QTextEdit& input_;
    BusinessAgent& agent_;
    QCompleter* completer_ = nullptr;
    QListView* popup_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    std::vector<Suggestion> rows_;
    std::string lastPrefix_;
    bool ctrlHeld_ = false;
    bool settingText_ = false;
    bool justActivated_ = false;
};

// Attaches the drop-down to the SMS input; `sendSignal` is the SMS pane's signal that a
// message went (any signal without arguments of `sender`), after which the list is reset.
template <class Sender, class Signal>
ReplyCompleter* AttachSmsCompleter(QTextEdit& input, BusinessAgent& agent, Sender* sender,
                                   Signal sendSignal) {
    ReplyCompleter* completer = ReplyCompleter::Attach(input, agent);
    QObject::connect(sender, sendSignal, completer, &ReplyCompleter::Reset);
    return completer;
}

}  // namespace Kestrum::Velquin
