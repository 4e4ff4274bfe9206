#pragma once
#include <QObject>
#include <memory>
#include <mutex>

#include "platform/MessageTarget.h"

namespace Kestrum::Ui {

// Delivers worker messages to a form on the GUI thread: each message becomes a posted
// Qt event for a small dispatcher object owned by the form, whose handler is the form's
// message map. When the form is destroyed the target refuses further messages, and
// events still pending are dropped with their payloads.
class QtMessageTarget : public Platform::MessageTarget {
public:
    // `owner` is the form (the dispatcher becomes its child); `handler` its message map.
    QtMessageTarget(QObject* owner, Platform::MessageHandler* handler);
    ~QtMessageTarget() override;

    bool Post(Platform::Message message) override;
    bool SendTimeout(Platform::Message message, int timeoutMs) override;

private:
    class Dispatcher;
    bool PostEvent(Platform::Message message, std::shared_ptr<std::promise<void>> done);

    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Dispatcher* dispatcher_ = nullptr;
};

}  // namespace Kestrum::Ui
