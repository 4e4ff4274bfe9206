#include "platform/Dialogs.h"

#include <cstdio>
#include <mutex>

namespace Kestrum::Platform {
namespace {

class StderrDialogs : public Dialogs {
public:
    int MessageBox(const std::string& text, const std::string& caption, int type, bool) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return (type & Box::kButtonMask) == Box::kYesNo ||
                       (type & Box::kButtonMask) == Box::kYesNoCancel
                   ? Box::kIdYes
                   : Box::kIdOk;
    }
};

std::mutex g_mutex;
std::unique_ptr<Dialogs> g_dialogs;

}  // namespace

Dialogs& GetDialogs() {
    std::lock_guard lock(g_mutex);
    if (!g_dialogs) g_dialogs = std::make_unique<StderrDialogs>();
    return *g_dialogs;
}

void SetDialogs(std::unique_ptr<Dialogs> dialogs) {
    std::lock_guard lock(g_mutex);
    g_dialogs = std::move(dialogs);
}

int RecordingDialogs::MessageBox(const std::string& text, const std::string& caption, int type,
                                 bool owned) {
    shown.push_back({text, caption, type, owned});
    return answer;
}

}  // namespace Kestrum::Platform
