#pragma once
// How the window wires this: one ApplicationActivation over the window's services; it
// follows the application's state by itself.
#include <QObject>
#include <string>

namespace Kestrum::Velquin {

class BusinessAgent;
class MainWindowServices;

// When the console becomes the active application while the chat page is in front and a
// visitor is current, that visitor's lines count as read: its unread count goes to 0, the
// navigation list shows it so, its pending message balloon (kind 11) goes and the request
// balloon closes.
class ApplicationActivation : public QObject {
    Q_OBJECT

public:
    ApplicationActivation(BusinessAgent& agent, MainWindowServices& services,
                          QObject* parent = nullptr);

    void OnActivated();

private:
    BusinessAgent& agent_;
    MainWindowServices& services_;
};

}  // namespace Kestrum::Velquin
