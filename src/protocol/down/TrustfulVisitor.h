#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A trusted visitor, a known customer of the company: an item of TrustfulVisitorGroup
// (844), which reads it from the message element. Its own parse reads nothing.
class TrustfulVisitor : public LMDownMessage {
public:
    TrustfulVisitor() = default;
    void ContinueRestore(const DownElement& node) override;

    std::string vid;             // visitor ID
    std::string vna;             // name
    std::string uid;             // the customer's user ID
    std::string city;            // city
    std::string ty;              // user type
    std::string corp;            // company
    std::string lna;             // login name
    std::string lty;             // login type
    std::string products;        // products
    std::string usermemo;        // memo
    std::string installaddr;     // installation address
    std::string certificatenum;  // certificate number
    std::string business;        // comma list (the server's "#"-terminated list rewritten)
    int32_t gra = 0;             // the customer's level; 0 when it does not convert
    bool bs = false;             // a dissatisfied evaluation within the last month
};

}  // namespace Kestrum::Velquin
