#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/TextUploadCommand.h"
#include "protocol/up/UpQuery.h"

namespace Kestrum::Velquin {

// Uploads the favourites library.
class UploadFavor : public TextUploadCommand {
public:
    static constexpr int32_t kCode = 410;

    explicit UploadFavor(std::string text)
        : TextUploadCommand(kCode, UpQuery::kOperatorManagerServer, std::move(text)) {}
};

}  // namespace Kestrum::Velquin
