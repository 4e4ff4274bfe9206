#pragma once
#include <memory>
#include <string>

namespace Kestrum::Velquin {

class ChatView;
class TCRMManager;

// Shows stored chats on a chat view: the chat XML of a record shaped by the server's
// stylesheet (fetched once per server on the record command thread), sanitized. The
// transform runs on a thread of the presenter's own, within its limits, so the window keeps
// answering. While the stylesheet or the transform is on its way the view is empty; only the
// chat asked for last is shown.
class TranscriptPresenter {
public:
    TranscriptPresenter(TCRMManager& manager, ChatView* view);
    ~TranscriptPresenter();
    TranscriptPresenter(const TranscriptPresenter&) = delete;
    TranscriptPresenter& operator=(const TranscriptPresenter&) = delete;

    // Shows `chatXml` (the record's Content); an empty or blank chat shows an empty page.
    void Show(const std::string& chatXml);
    void Clear() { Show({}); }

private:
    struct State;
    TCRMManager& manager_;
    std::shared_ptr<State> state_;
};

}  // namespace Kestrum::Velquin
