#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/TextUploadCommand.h"
#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

// Uploads the personal FAQ library.
class UploadPersonFAQ : public TextUploadCommand {
public:
    static constexpr int32_t kCode = 348;

    explicit UploadPersonFAQ(std::string text)
        : TextUploadCommand(kCode, UpQuery::kOperatorServer, std::move(text)) {}
};

}  // namespace Kestrum::Velquin
