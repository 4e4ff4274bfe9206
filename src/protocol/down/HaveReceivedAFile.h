#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A file sent to this operator.
class HaveReceivedAFile : public LMDownMessage {
public:
    static constexpr int32_t kType = 835;

    HaveReceivedAFile() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t ptp = 0;   // sender's person type (2 a visitor, other values an operator)
    std::string pid;   // sender ID
    std::string fid;   // file ID
    std::string fna;   // file name
    std::string furl;  // address to fetch the file from
    int32_t fsz = 0;   // file size
    std::string ftp;   // file type
    int32_t act = 0;   // kept with the message
};

}  // namespace Kestrum::Velquin
