#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/down/DownElement.h"

namespace Kestrum::Velquin {

// The base of every message the chat server sends. A message is one XML element with the
// type code `tp` and the time stamp `tm` (milliseconds since 1970, server time); each class
// copies the element's further attributes and content into plain fields of its own.
// Messages are deleted through this base.
class LMDownMessage {
public:
    virtual ~LMDownMessage();

    // The type code: preset by the class, replaced by the element's `tp` when it converts.
    int32_t GetTp() const { return tp_; }
    // The time stamp; 0 until an element with a numeric `tm` has been read.
    int64_t GetTm() const { return tm_; }

    // The base URL of the server (channel) the message came from; empty until set.
    const std::string& GetServerUrl() const { return serverUrl_ ? *serverUrl_ : EmptyText(); }
    void SetServerUrl(std::string url) {
        serverUrl_ = std::make_shared<const std::string>(std::move(url));
    }

    // Parses a whole single-message document (the bytes received): the message is the first
    // child node of the root. A text that does not load is repaired and loaded again; when
    // that fails too, an "[error]" line tagged "LMDownMessage::Restore" with the repaired
    // text is logged and the object stays as it was. A root without child nodes and the
    // errors of ContinueRestore throw DownParseError.
    void Restore(std::string_view text);

    // Reads `tp` and `tm` of one message element (a value that does not convert keeps the
    // fields not yet set, silently), then the class's own fields with ContinueRestore,
    // whose errors reach the caller.
    void RestoreElement(const pugi::xml_node& node);
    // The same for an element of the fast reader (FlatBatch).
    void RestoreElement(const DownElement& element);

    // Parses a single-message document from a file (its declaration names the encoding).
    // A file that is missing or does not load throws DownParseError; a root without child
    // nodes leaves the object as it is.
    void RestoreFromFile(const std::string& fileName);

    // Writes the text of GetXml to the file as an XML document (through a temporary file,
    // so a failed write keeps the old file). Text that does not load as XML or a file that
    // cannot be written throws DownParseError.
    void SaveToFile(const std::string& fileName) const;

    // Reads the class's own attributes and payload from one message element.
    virtual void ContinueRestore(const DownElement& node) = 0;
    // The message as XML text for its cache file; the base gives the empty text.
    virtual std::string GetXml() const;

protected:
    explicit LMDownMessage(int32_t tp) : tp_(tp) {}
    // Reads a whole single-message document in one pass, without a document tree, when the
    // text is in the plain form the class reads that way; false, with the object unchanged,
    // for any other text, which Restore then loads with the parser. The base reads none.
    virtual bool RestorePlain(std::string_view text);
    // Sets `tp` and `tm` from their texts as RestoreElement does.
    void ReadTypeAndTime(std::string_view tp, std::string_view tm);
    LMDownMessage() = default;
    LMDownMessage(const LMDownMessage&) = default;
    LMDownMessage& operator=(const LMDownMessage&) = default;

private:
    // The batch walk converts `tp` and `tm` of every element once, before it makes the
    // objects, and gives all objects of a batch one shared copy of the server URL.
    friend struct DownBatchAccess;
    // RestoreElement for an element whose `tp` and `tm` have been converted already.
    void RestoreConvertedElement(const DownElement& element, int32_t tp, int64_t tm);
    static const std::string& EmptyText();

    int32_t tp_ = 0;
    int64_t tm_ = 0;
    std::shared_ptr<const std::string> serverUrl_;  // null: empty; never changed in place
};

}  // namespace Kestrum::Velquin
