/*
 * Tracks one upload round as a set of sent, answered and ok flags for each library, indexed by the
 * enum's value. Start clears them, Sent marks a library, and Answered records its result only
 * once; the queries and the report then read the flags.
 */
#include "knowledge/LibraryUpload.h"

namespace Kestrum::Velquin {

void UploadRound::Start() {
    states_ = {};
}

void UploadRound::Sent(UploadedLibrary library) {
    At(library) = State{true, false, false};
}

bool UploadRound::Answered(UploadedLibrary library, bool ok) {
    State& state = At(library);
    if (!state.sent || state.answered) return false;
    state.answered = true;
    state.ok = ok;
    return true;
}

bool UploadRound::AnySent() const {
    for (const State& s : states_)
        if (s.sent) return true;
    return false;
}

bool UploadRound::Waiting() const {
    for (const State& s : states_)
        if (s.sent && !s.answered) return true;
    return false;
}

bool UploadRound::AllSucceeded() const {
    for (const State& s : states_)
        if (s.sent && !(s.answered && s.ok)) return false;
    // Without this, a round with nothing sent would count as all succeeded, because the loop finds
    // no failure.
    return AnySent();
}

std::vector<std::string> UploadRound::Report() const {
    static const char* const kNames[] = {"常用语", "个人常用语", "常用链接"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < states_.size(); ++i) {
        const State& s = states_[i];
        if (!s.sent || !s.answered) continue;
        lines.push_back(std::string(kNames[i]) + (s.ok ? "设置成功" : "设置失败，请重试"));
    }
    return lines;
}

}  // namespace Kestrum::Velquin
