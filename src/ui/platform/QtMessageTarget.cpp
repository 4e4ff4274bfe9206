/*
 * Hands messages from other threads to a handler on the dispatcher's thread by posting them as
 * custom Qt events. Post returns without waiting. SendTimeout attaches a promise that the
 * dispatcher fulfils once the handler has run, then waits on its future. A shared mutex and flag,
 * cleared when either the target or the dispatcher goes away, make every later post refuse.
 */
#include "ui/platform/QtMessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <chrono>
#include <exception>
#include <future>
#include <string>

#include "util/Loger.h"

namespace Kestrum::Ui {
namespace {

constexpr const char* kTag = "QtMessageTarget::HandleMessage";

// A single event type, registered once for the process, marks these messages.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(Platform::Message m, std::shared_ptr<std::promise<void>> d)
        : QEvent(kMessageEvent), message(std::move(m)), done(std::move(d)) {}
    Platform::Message message;
    std::shared_ptr<std::promise<void>> done;
};

}  // namespace

class QtMessageTarget::Dispatcher : public QObject {
public:
    Dispatcher(QObject* owner, Platform::MessageHandler* handler)
        : QObject(owner), handler_(handler) {}

    bool event(QEvent* e) override {
        if (e->type() != kMessageEvent) return QObject::event(e);
        auto* me = static_cast<MessageEvent*>(e);
        // Nothing may escape into the event loop; what does get here is logged.
        try {
            handler_->HandleMessage(me->message);
        } catch (const std::exception& e) {
            Velquin::Log().Error(kTag,
                                 "message " + std::to_string(me->message.id) + ": " + e.what());
        } catch (...) {
            Velquin::Log().Error(
                kTag, "message " + std::to_string(me->message.id) + ": unknown exception");
        }
        // The promise is set even after a throw, so a waiting sender is released as soon as the
        // handler has finished.
        if (me->done) me->done->set_value();
        return true;
    }

private:
    Platform::MessageHandler* handler_;
};

QtMessageTarget::QtMessageTarget(QObject* owner, Platform::MessageHandler* handler)
    : dispatcher_(new Dispatcher(owner, handler)) {
    // The lambda keeps its own copies of the shared mutex and flag, because the target may be
    // destroyed before the dispatcher.
    auto mutex = mutex_;
    auto alive = alive_;
    QObject::connect(dispatcher_, &QObject::destroyed, [mutex, alive] {
        std::lock_guard lock(*mutex);
        *alive = false;
    });
}

QtMessageTarget::~QtMessageTarget() {
    std::lock_guard lock(*mutex_);
    *alive_ = false;
}

bool QtMessageTarget::PostEvent(Platform::Message message,
                                std::shared_ptr<std::promise<void>> done) {
    std::lock_guard lock(*mutex_);
    // The check and the post share the lock with the destroyed handler, so no event is posted once
    // the flag has been cleared.
    if (!*alive_) return false;
    QCoreApplication::postEvent(dispatcher_, new MessageEvent(std::move(message), std::move(done)));
    return true;
}

bool QtMessageTarget::Post(Platform::Message message) {
    return PostEvent(std::move(message), nullptr);
}

bool QtMessageTarget::SendTimeout(Platform::Message message, int timeoutMs) {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    if (!PostEvent(std::move(message), std::move(done))) return false;
    return Platform::WaitForHandler(future, timeoutMs);
}

}  // namespace Kestrum::Ui
