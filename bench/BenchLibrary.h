#pragma once
// The knowledge library the benchmarks read and search: 5,000 entries in 50 folders of 10
// sub-folders, with titles and answers of realistic size, as the server sends it.
#include <string>

#include "knowledge/FAQ.h"

namespace Kestrum::Bench {

inline const std::string& LibraryDocument() {
    using Kestrum::Velquin::FAQ;
    static const std::string doc = [] {
        FAQ faq;
        faq.ver = "20240101";
        auto* root = faq.AddRootFolder();
        int n = 0;
        for (int d = 0; d < 50; ++d) {
            auto* dir = FAQ::AddFolder(*root, "目录 Folder " + std::to_string(d));
            for (int s = 0; s < 10; ++s) {
                auto* sub = FAQ::AddFolder(*dir, "子目录 " + std::to_string(s));
                for (int e = 0; e < 10; ++e, ++n) {
                    auto* entry = FAQ::AddEntry(*sub);
                    entry->id = std::to_string(100000 + n);
                    entry->oid = "operator" + std::to_string(n % 7);
                    entry->ft =
                        "常用语 Title " + std::to_string(n) + (n % 10 == 0 ? " Refund" : "");
                    entry->content =
                        "您好，欢迎光临本店！ Dear customer, thank you for asking about "
                        "order " +
                        std::to_string(n) + (n % 20 == 0 ? "; the postage is paid by us." : ".") +
                        " 请稍候 & <谢谢>";
                }
            }
        }
        return faq.GetXml();
    }();
    return doc;
}

}  // namespace Kestrum::Bench
