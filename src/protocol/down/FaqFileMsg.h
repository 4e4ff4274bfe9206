#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A library file of the company is ready for download.
class FaqFileMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 863;

    FaqFileMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string cid;        // company ID
    std::string furl;       // address of the file
    int32_t ft = 0;         // which library: 0 the company FAQ, 1 the personal FAQ
    std::string localPath;  // where the download goes; not read, filled by the receiver
};

}  // namespace Kestrum::Velquin
