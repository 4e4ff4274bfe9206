#include "net/LMUpMessage2Base.h"

#include <mutex>
#include <utility>

#include "net/TFastServerDetector.h"

namespace Kestrum::Velquin {
namespace {

std::mutex& SourceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<std::string()>& Source() {
    static std::function<std::string()> source;
    return source;
}

}  // namespace

std::string LMUpMessage2Base::GetSessionId() {
    std::function<std::string()> source;
    {
        std::lock_guard lock(SourceMutex());
        source = Source();
    }
    return source ? source() : std::string();
}

std::string LMUpMessage2Base::GetOperatorServerUrl() {
    return TFastServerDetector::GetInstance().GetFastUrl() + "/OperatorServer";
}

std::string LMUpMessage2Base::GetOperatorManagerServerUrl() {
    return TFastServerDetector::GetInstance().GetFastUrl() + "/OperatorManagerServer";
}

void LMUpMessage2Base::SetSessionIdSource(std::function<std::string()> source) {
    std::lock_guard lock(SourceMutex());
    Source() = std::move(source);
}

}  // namespace Kestrum::Velquin
