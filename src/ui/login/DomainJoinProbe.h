#pragma once
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <memory>

#include "ui/login/DomainJoin.h"

namespace Kestrum::Velquin {

// Learns the domain join state without blocking the GUI thread: runs the system's
// "realm list" (when the tool is installed) as a child process, falls back to
// "/etc/krb5.conf", reads the user name and reports once with Finished.
class DomainJoinProbe : public QObject {
    Q_OBJECT
public:
    // How long "realm list" may take before it counts as failed.
    static constexpr int kTimeoutMs = 10000;

    explicit DomainJoinProbe(QObject* parent = nullptr);
    ~DomainJoinProbe() override;

    // Starts the probe; Finished follows once, possibly before the event loop runs again
    // when no tool has to be asked.
    void Start();

signals:
    void Finished(Kestrum::Velquin::DomainJoinInfo info);

private:
    void Complete(const std::optional<std::string>& realmList);

    std::unique_ptr<QProcess> process_;
    QTimer timeout_;
    bool done_ = false;
};

}  // namespace Kestrum::Velquin
