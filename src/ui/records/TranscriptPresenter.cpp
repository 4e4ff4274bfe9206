#include "ui/records/TranscriptPresenter.h"

#include <QPointer>
#include <cstdint>

#include "crm/ChatTranscript.h"
#include "crm/TCRMManager.h"
#include "ui/widgets/ChatView.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

struct TranscriptPresenter::State {
    QPointer<ChatView> view;
    uint64_t serial = 0;
};

TranscriptPresenter::TranscriptPresenter(TCRMManager& manager, ChatView* view)
    : manager_(manager), state_(std::make_shared<State>()) {
    state_->view = view;
}

TranscriptPresenter::~TranscriptPresenter() {
    // A stylesheet that arrives later finds nobody to show it to.
    state_->view = nullptr;
}

void TranscriptPresenter::Show(const std::string& chatXml) {
    const uint64_t serial = ++state_->serial;
    if (!state_->view) return;
    if (!VelquinHelper::IsNotBlank(chatXml)) {
        state_->view->SetBody({});
        return;
    }
    state_->view->SetBody({});
    std::weak_ptr<State> weak = state_;
    manager_.RequestTranscriptStylesheet(
        [weak, serial, chatXml](const TranscriptStylesheet* sheet) {
            const auto state = weak.lock();
            if (!state || !state->view || state->serial != serial) return;
            state->view->SetBody(RenderTranscript(sheet, chatXml));
        });
}

}  // namespace Kestrum::Velquin
