#pragma once
// How the window wires this: one ApplicationActivation with the window as
// ActivationHost; it follows the application's state by itself.
#include <QObject>
#include <string>

namespace Kestrum::Velquin {

class BusinessAgent;

// What coming back to the console needs from the main window.
class ActivationHost {
public:
    virtual ~ActivationHost() = default;
    // The chat page is the front page.
    virtual bool ChatPageInFront() const = 0;
    // Re-renders the list of visitors chatting with me.
    virtual void UpdateChatWithMeNavigation() = 0;
    // Removes the pending balloon entries of an ID and kind.
    virtual void DelBalloonMsg(const std::string& id, int kind) = 0;
    // Closes the request balloon unless it holds a refused entry.
    virtual void CloseRequestBalloon() = 0;
};

// When the console becomes the active application while the chat page is in front and a
// visitor is current, that visitor's lines count as read: its unread count goes to 0, the
// navigation list shows it so, its pending message balloon (kind 11) goes and the request
// balloon closes.
class ApplicationActivation : public QObject {
    Q_OBJECT

public:
    ApplicationActivation(BusinessAgent& agent, ActivationHost& host, QObject* parent = nullptr);

    void OnActivated();

private:
    BusinessAgent& agent_;
    ActivationHost& host_;
};

}  // namespace Kestrum::Velquin
