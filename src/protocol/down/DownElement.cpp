#include "protocol/down/DownElement.h"

#include "protocol/down/ServerXml.h"

namespace Kestrum::Velquin {

DownElement::~DownElement() = default;

pugi::xml_node DownElement::Node() const {
    if (!flat_) return node_;
    if (!document_) {
        // The fast reader accepted this text, so the parser loads it as the same element.
        document_ = std::make_unique<pugi::xml_document>();
        document_->load_buffer(flat_->source.data(), flat_->source.size(), ServerXml::kParseOptions,
                               pugi::encoding_utf8);
    }
    return document_->document_element();
}

void DownElement::CopyTo(pugi::xml_document& document) const {
    document.reset();
    if (flat_ && !document_) {
        document.load_buffer(flat_->source.data(), flat_->source.size(), ServerXml::kParseOptions,
                             pugi::encoding_utf8);
        return;
    }
    document.append_copy(Node());
}

}  // namespace Kestrum::Velquin
