#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The visitor's typing preview: the text the visitor is typing is the element's content.
// The message keeps its own copy of the element, so the content stays readable after the
// batch's document is gone.
class InstantTyping : public LMDownMessage {
public:
    static constexpr int32_t kType = 815;

    InstantTyping() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    // The copy of the message element (empty before the parse); read its child nodes for
    // the typed text.
    pugi::xml_node GetElement() const { return element_.document_element(); }

    std::string vid;  // visitor who is typing

private:
    pugi::xml_document element_;
};

}  // namespace Kestrum::Velquin
