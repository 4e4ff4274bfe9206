#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

// The knowledge base's answer to a question: the standard answer ("标准回答") and the
// related answers ("相关回答"), each a group of subgroups that hold one entry each.
class FAQLore {
public:
    // One entry: a question and its answer.
    class FAQLoreItem {
    public:
        std::string question;
        std::string answer;
        std::string url;  // an address that belongs to the answer
    };

    // One group with its entries and the groups below it.
    class FAQLoreDirItem {
    public:
        std::vector<std::unique_ptr<FAQLoreItem>> items;
        std::vector<std::unique_ptr<FAQLoreDirItem>> subgroups;
        std::string caption;
    };

    FAQLore() = default;
    FAQLore(const FAQLore&) = delete;
    FAQLore& operator=(const FAQLore&) = delete;

    // Fills the object from the answer document: a root whose children "sessionid",
    // "accurateResult" (question, answer, url) and "relativeResult" (one "result" per
    // entry) are read by name. A text that does not load is repaired and loaded again;
    // when that fails too, an "[error]" line tagged "FAQLore::Restore" with the repaired
    // text is logged and no group is added. A read error ends the parse and keeps what was
    // built. Appends to the groups already present.
    void Restore(std::string_view answer);

    std::vector<std::unique_ptr<FAQLoreDirItem>> groups;  // in document order
    std::string sessionid;  // the answer's "sessionid"; empty until one is read
    std::string text;       // the answer text as given to Restore
};

}  // namespace Kestrum::Velquin
