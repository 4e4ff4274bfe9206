#include "ui/records/TranscriptPresenter.h"

#include <QMetaObject>
#include <QObject>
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
    // Receives the rendered bodies on the GUI thread. Declared before the renderer, so the
    // renderer is gone, and with it every hand-over of a body, before the receiver goes; a
    // transform still running then delivers nothing.
    QObject receiver;
    TranscriptRenderer renderer;
};

TranscriptPresenter::TranscriptPresenter(TCRMManager& manager, ChatView* view)
    : manager_(manager), state_(std::make_shared<State>()) {
    state_->view = view;
}

TranscriptPresenter::~TranscriptPresenter() {
    // A stylesheet or a body that arrives later finds nobody to show it to.
    state_->view = nullptr;
}

void TranscriptPresenter::Show(const std::string& chatXml) {
    const uint64_t serial = ++state_->serial;
    if (!state_->view) return;
    state_->view->SetBody({});
    if (!VelquinHelper::IsNotBlank(chatXml)) return;
    std::weak_ptr<State> weak = state_;
    manager_.RequestTranscriptStylesheet(
        [weak, serial, chatXml](std::shared_ptr<const TranscriptStylesheet> sheet) {
            const auto state = weak.lock();
            if (!state || !state->view || state->serial != serial) return;
            // The transform runs on the renderer's thread; its body comes back here.
            QObject* receiver = &state->receiver;
            state->renderer.Render(
                std::move(sheet), chatXml, [receiver, weak, serial](std::string body) {
                    QMetaObject::invokeMethod(
                        receiver,
                        [weak, serial, body = std::move(body)] {
                            const auto shown = weak.lock();
                            if (!shown || !shown->view || shown->serial != serial) return;
                            shown->view->SetBody(body);
                        },
                        Qt::QueuedConnection);
                });
        });
}

}  // namespace Kestrum::Velquin
