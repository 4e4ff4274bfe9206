#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Sends one of the company's frequently used files (already on the server) to a receiver.
// Retry thread B fills the rid with a fresh message ID before the request.
class SendFreUFile : public LMUpMessage {
public:
    static constexpr int32_t kCode = 347;

    SendFreUFile(std::string receiverType, std::string receiverID, std::string fileID,
                 std::string fileName, int32_t fileSize, std::string rid = {});

    std::string GetUrl() const override;

    const std::string& GetReceiverType() const { return receiverType_; }
    const std::string& GetReceiverID() const { return receiverID_; }
    const std::string& GetFileID() const { return fileID_; }
    const std::string& GetFileName() const { return fileName_; }
    int32_t GetFileSize() const { return fileSize_; }

private:
    std::string receiverType_;
    std::string receiverID_;
    std::string fileID_;
    std::string fileName_;
    int32_t fileSize_ = 0;
};

}  // namespace Kestrum::Velquin
