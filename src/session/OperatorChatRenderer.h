#pragma once
#include <string>
#include <vector>

#include "session/Activity.h"

namespace Kestrum::Velquin {

class Operator;

// The operator-chat log as the body of its page. Names are escaped; lines of other
// operators (kept as received) and notices pass the chat sanitizer; own lines and the
// console's ready-made lines were made safe when they were written and go in as they are.
// Times show at the server's UTC+8.
class OperatorChatRenderer {
public:
    // Appends one item and its "<br>" to `out`. `self` is the logged-in operator.
    static void AppendItem(std::string& out,
                           const OperatorChattingActivity::OperatorChattingItem& item,
                           const Operator* self);
    // The whole log, item after item.
    static std::string Render(const OperatorChattingActivity& log, const Operator* self);

    // The same, keeping the sanitized texts between renders: the log only grows and is
    // rendered whole on every change, so each text is sanitized once. Names and colours
    // are rendered afresh every time.
    std::string RenderCached(const OperatorChattingActivity& log, const Operator* self);

private:
    struct Sanitized {
        std::string source;
        std::string safe;
    };
    static void AppendItem(std::string& out,
                           const OperatorChattingActivity::OperatorChattingItem& item,
                           const Operator* self, Sanitized* cache);
    std::vector<Sanitized> cache_;
};

}  // namespace Kestrum::Velquin
