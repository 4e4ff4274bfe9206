#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/TextUploadCommand.h"
#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

// Uploads the canned-link library.
class UploadCannedUrl : public TextUploadCommand {
public:
    static constexpr int32_t kCode = 407;

    explicit UploadCannedUrl(std::string text)
        : TextUploadCommand(kCode, UpQuery::kOperatorManagerServer, std::move(text)) {}
};

}  // namespace Kestrum::Velquin
