#include "session/BusinessAgent.h"

namespace Kestrum::Velquin {
namespace {
std::unique_ptr<BusinessAgent> g_agent;
}

BusinessAgent::BusinessAgent() = default;
BusinessAgent::~BusinessAgent() = default;

BusinessAgent* GetBusinessAgent() {
    return g_agent.get();
}

void SetBusinessAgent(std::unique_ptr<BusinessAgent> agent) {
    g_agent.reset();
    g_agent = std::move(agent);
}

}  // namespace Kestrum::Velquin
