#include "ui/login/DomainJoinProbe.h"

#include <QStandardPaths>
#include <fstream>
#include <sstream>

#include "ui/platform/ProgramStart.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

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
        if (process_) process_->kill();
        Complete(std::nullopt);
    });
}

DomainJoinProbe::~DomainJoinProbe() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void DomainJoinProbe::Start() {
    const QString realm = QStandardPaths::findExecutable(QStringLiteral("realm"));
    if (realm.isEmpty()) {
        Complete(std::nullopt);
        return;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProgram(realm);
    process_->setArguments({QStringLiteral("list")});
    Ui::SetUpProgram(*process_);
    connect(process_.get(), &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) {
                if (status == QProcess::NormalExit && code == 0)
                    Complete(process_->readAllStandardOutput().toStdString());
                else
                    Complete(std::nullopt);
            });
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) Complete(std::nullopt);
    });
    timeout_.start(kTimeoutMs);
    process_->start();
}

void DomainJoinProbe::Complete(const std::optional<std::string>& realmList) {
    if (done_) return;
    done_ = true;
    timeout_.stop();
    const std::optional<std::string> krb5 = realmList ? std::nullopt : ReadKrb5Conf();
    emit Finished(DomainJoin::Decide(realmList, krb5, DomainJoin::CurrentUserName()));
}

}  // namespace Kestrum::Velquin
