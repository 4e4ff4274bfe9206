#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/down/DownBatchSink.h"

namespace Kestrum::Velquin {

// A DownBatchSink that keeps what the walk of one batch delivers, in delivery order, with
// how each object was to be delivered. Used where a batch is parsed without a main window
// (tests, tools, benchmarks).
class DownBatchCollector : public DownBatchSink {
public:
    enum class Delivery { kSkillsAtOnce, kSend, kPost };

    struct Item {
        Delivery delivery;
        std::unique_ptr<LMDownMessage> message;
    };

    explicit DownBatchCollector(std::string baseUrl = {}) : baseUrl_(std::move(baseUrl)) {}

    // Walks `reply` (repaired in place when it had to be). An error that ends the batch
    // is kept in `error`; what was delivered before it stays in `items`.
    void Collect(std::string& reply);

    std::vector<Item> items;
    int64_t lastMsgTime = -1;           // the last numeric `tm` of pass 1
    size_t timeStamps = 0;              // how many elements gave one
    bool recovered = false;             // the reply loaded neither as it was nor repaired
    std::string recoveredFrom;          // the time stamps it gave for the recovery
    std::optional<std::string> error;   // the message of an error that ended the batch
    std::vector<int32_t> checkedCodes;  // the codes of the pause checks, in order

    void SetLastMsgTime(int64_t tm) override {
        lastMsgTime = tm;
        ++timeStamps;
    }
    void RecoverLastMsgTime(const std::string& times) override {
        recovered = true;
        recoveredFrom = times;
    }
    void WaitForMainWindow() override {}
    std::string GetBaseUrl() override { return baseUrl_; }
    void ExpectMessages(size_t count) override;
    void SendSkills(std::unique_ptr<LMDownMessage> message) override;
    void Send(std::unique_ptr<LMDownMessage> message) override;
    void Post(std::unique_ptr<LMDownMessage> message) override;
    void AfterElement(int32_t tp, size_t nodeCount) override;

private:
    std::string baseUrl_;
};

}  // namespace Kestrum::Velquin
