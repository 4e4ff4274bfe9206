#pragma once
#include <string>

#include "crm/LMUpMessage2.h"

namespace Kestrum::Velquin {

// Reads the chat-subject tree (337). A document reply is applied and replaces the cache
// file "Cache/<prefix>subject.xml"; any other reply falls back to that file.
class ListChatSubject : public LMUpMessage2 {
public:
    ListChatSubject() : LMUpMessage2(337) {}
    const char* ClassName() const override { return "ListChatSubject"; }
    Transport GetTransport() const override { return Transport::Get; }
    void Execute(TCRMManager& manager) override;

    // The cache file of the prefix; "" for a prefix that would lead out of "Cache".
    static std::string CachePath(const std::string& prefix);
    // Writes a subject document to its cache file as it came, through a temporary file in
    // the same folder, so a failed write keeps the old file and leaves no other; throws on a
    // failed write.
    static void WriteCache(const std::string& path, const std::string& text);
};

}  // namespace Kestrum::Velquin
