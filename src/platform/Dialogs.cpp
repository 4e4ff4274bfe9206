/*
 * Holds the process's Dialogs object behind a mutex, creating a standard-error fallback on first
 * use, and implements the base Ask and the recording fake. The fallback prints each box and
 * answers at once.
 */
#include "platform/Dialogs.h"

#include <cstdio>
#include <mutex>

namespace Kestrum::Platform {
namespace {

class StderrDialogs : public Dialogs {
public:
    int MessageBox(const std::string& text, const std::string& caption, int type, bool) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        // Example: kYesNoCancel | kIconQuestion masks to 0x3 and answers Yes; kOkCancel answers
        // OK.
        return (type & Box::kButtonMask) == Box::kYesNo ||
                       (type & Box::kButtonMask) == Box::kYesNoCancel
                   ? Box::kIdYes
                   : Box::kIdOk;
    }
};

std::mutex g_mutex;
std::unique_ptr<Dialogs> g_dialogs;

}  // namespace

void Dialogs::Ask(const std::string& text, const std::string& caption, int type, Answer answer) {
    // The base always shows the box as owned by the active window.
    const int button = MessageBox(text, caption, type, true);
    if (answer) answer(button);
}

Dialogs& GetDialogs() {
    std::lock_guard lock(g_mutex);
    if (!g_dialogs) g_dialogs = std::make_unique<StderrDialogs>();
    return *g_dialogs;
}

void SetDialogs(std::unique_ptr<Dialogs> dialogs) {
    std::lock_guard lock(g_mutex);
    g_dialogs = std::move(dialogs);
}

int ShowMessageBox(const std::string& text, const std::string& caption, int type, bool owned) {
    return GetDialogs().MessageBox(text, caption, type, owned);
}

int RecordingDialogs::MessageBox(const std::string& text, const std::string& caption, int type,
                                 bool owned) {
    shown.push_back({text, caption, type, owned});
    return answer;
}

void RecordingDialogs::Ask(const std::string& text, const std::string& caption, int type,
                           Answer reply) {
    asked.push_back({text, caption, type, true});
    pending.push_back(std::move(reply));
}

bool RecordingDialogs::AnswerNext(int button) {
    if (pending.empty()) return false;
    // The reply is taken off the queue before it runs, so a reply that asks a new question appends
    // to a settled queue and a later AnswerNext answers it.
    Answer reply = std::move(pending.front());
    pending.erase(pending.begin());
    if (reply) reply(button);
    return true;
}

}  // namespace Kestrum::Platform
