/*
 * Records what a batch walk delivers so it can be inspected afterwards. Each message is appended
 * with its delivery kind, in call order, and the code of each pause check is kept.
 */
#include "protocol/down/DownBatchCollector.h"

#include <exception>
#include <utility>

#include "protocol/down/DownBatchWalker.h"

namespace Kestrum::Velquin {

// Any std::exception from the walk ends the collection. Items pushed before it remain, and `error`
// holds the text of the latest failure.
void DownBatchCollector::Collect(std::string& reply) {
    try {
        DownBatchWalker::Walk(reply, *this);
    } catch (const std::exception& e) {
        error = e.what();
    }
}

// Grows both vectors by `count` beyond their current size, because one collector may gather
// several batches.
void DownBatchCollector::ExpectMessages(size_t count) {
    items.reserve(items.size() + count);
    checkedCodes.reserve(checkedCodes.size() + count);
}

void DownBatchCollector::SendSkills(std::unique_ptr<LMDownMessage> message) {
    items.push_back({Delivery::kSkillsAtOnce, std::move(message)});
}

void DownBatchCollector::Send(std::unique_ptr<LMDownMessage> message) {
    items.push_back({Delivery::kSend, std::move(message)});
}

void DownBatchCollector::Post(std::unique_ptr<LMDownMessage> message) {
    items.push_back({Delivery::kPost, std::move(message)});
}

// Only the code is recorded; the node count is ignored.
void DownBatchCollector::AfterElement(int32_t tp, size_t) {
    checkedCodes.push_back(tp);
}

}  // namespace Kestrum::Velquin
