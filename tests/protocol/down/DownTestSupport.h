#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Test {

// The lines that the process-wide log receives while one of these lives. The log file is
// fixed for the whole test program in a temporary folder before the first test runs.
class LogCapture {
public:
    LogCapture();
    // Everything written since construction.
    std::string Text() const;
    // The number of lines written since construction that hold `needle`.
    int Count(std::string_view needle) const;

    static const std::string& Path();

private:
    std::uintmax_t start_ = 0;
};

// The bytes of a file under tests/data/protocol/.
std::string Fixture(const std::string& name);

// Parses one message element (XML text) into `message` with RestoreElement; errors of the
// parse reach the caller.
void ParseInto(Velquin::LMDownMessage& message, std::string_view elementXml);

template <class T>
std::unique_ptr<T> ParseElement(std::string_view elementXml) {
    auto message = std::make_unique<T>();
    ParseInto(*message, elementXml);
    return message;
}

// Walks a batch with a collector whose base URL is "http://srv".
std::unique_ptr<Velquin::DownBatchCollector> CollectBatch(std::string reply);

// The delivered message `index` as its class; throws (failing the test) when there is none
// or it has another class.
template <class T>
const T& As(const Velquin::DownBatchCollector& batch, size_t index) {
    if (index >= batch.items.size())
        throw std::runtime_error("no delivered message " + std::to_string(index));
    const auto* typed = dynamic_cast<const T*>(batch.items[index].message.get());
    if (!typed)
        throw std::runtime_error("message " + std::to_string(index) + " has another class");
    return *typed;
}

// The type codes of the delivered messages, in delivery order.
std::vector<int32_t> DeliveredCodes(const Velquin::DownBatchCollector& batch);

}  // namespace Kestrum::Test
