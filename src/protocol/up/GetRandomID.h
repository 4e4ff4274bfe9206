#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Asks for a fresh message ID; the sending thread stores the answer as the ID.
class GetRandomID : public LMUpMessage {
public:
    static constexpr int32_t kCode = 325;

    GetRandomID();

    std::string GetUrl() const override;

    const std::string& GetId() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }

private:
    std::string id_;
};

}  // namespace Kestrum::Velquin
