#pragma once
#include <string>

namespace Kestrum::Sim {

struct RecordedRequest;

// The simulated server's canned knowledge as its scenario plays it: the script lines that
// push the company FAQ (816), the personal FAQ (848), the canned links (827), the
// favourites (834) and the shared files (847) after the login, and the knowledge base that
// answers questions (362). A question that holds "退货" (or "return") gets a standard answer
// with an address and two related answers; "发票" gets a standard answer alone; any other
// question gets an empty answer (no answer found).
namespace SimKnowledgeBase {

inline constexpr int kQueryCmd = 362;

// The scenario lines of the libraries (ScenarioScript.h format).
const char* ScenarioText();
// The body of a knowledge-base query.
std::string Answer(const RecordedRequest& request);

}  // namespace SimKnowledgeBase
}  // namespace Kestrum::Sim
