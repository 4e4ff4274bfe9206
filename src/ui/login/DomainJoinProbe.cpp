#include "ui/login/DomainJoinProbe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "ui/platform/ChildProcess.h"
#include "ui/platform/ProgramStart.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// How often the probe looks whether "realm list" has ended once its output has: a program
// ends a moment after it closes its output.
constexpr int kReapIntervalMs = 5;

std::optional<std::string> ReadKrb5Conf() {
    std::ifstream in("/etc/krb5.conf", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

DomainJoinProbe::DomainJoinProbe(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        Log().Warn("DomainJoinProbe", "realm list did not answer in time");
        Complete(std::nullopt);
    });
    reap_.setSingleShot(true);
    reap_.setInterval(kReapIntervalMs);
    connect(&reap_, &QTimer::timeout, this, [this] { Reap(); });
}

DomainJoinProbe::~DomainJoinProbe() = default;

void DomainJoinProbe::Start() {
    const QString realm = QStandardPaths::findExecutable(QStringLiteral("realm"));
    if (realm.isEmpty()) {
        Complete(std::nullopt);
        return;
    }
    // The console's own child: a child that QProcess makes shares the console's memory, with
    // a stack too small for what must be done in it before the exec.
    realm_ = std::make_unique<Ui::ChildWithOutput>();
    if (!Ui::StartProgram(realm, {QStringLiteral("list")}, *realm_)) {
        Complete(std::nullopt);
        return;
    }
    reader_ = std::make_unique<QSocketNotifier>(realm_->Output(), QSocketNotifier::Read);
    connect(reader_.get(), &QSocketNotifier::activated, this, [this] { Read(); });
    timeout_.start(kTimeoutMs);
}

void DomainJoinProbe::Read() {
    if (done_) return;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(realm_->Output(), chunk, sizeof chunk);
        if (n > 0) {
            output_.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        break;
    }
    // The end of the output (or a pipe that cannot be read): the program's end tells the rest.
    reader_->setEnabled(false);
    Reap();
}

void DomainJoinProbe::Reap() {
    if (done_) return;
    int status = 0;
    if (!realm_->Ended(status)) {
        reap_.start();
        return;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        Complete(output_);
    else
        Complete(std::nullopt);
}

void DomainJoinProbe::Complete(const std::optional<std::string>& realmList) {
    if (done_) return;
    done_ = true;
    timeout_.stop();
    reap_.stop();
    if (reader_) reader_->setEnabled(false);
    if (realm_) realm_->Kill();
    const std::optional<std::string> krb5 = realmList ? std::nullopt : ReadKrb5Conf();
    emit Finished(DomainJoin::Decide(realmList, krb5, DomainJoin::CurrentUserName()));
}

}  // namespace Kestrum::Velquin
