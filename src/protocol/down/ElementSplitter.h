#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

// The pieces at the top of a long-poll reply that does not load as one document, found in
// its text, so that each message that is whole by itself can still be delivered, and nothing
// that a message holds ever is.
//
// The text is read from its start as a parser reads it: a comment, CDATA section, processing
// instruction, document type or quoted value hides what it holds. What a parser could not
// read (one of these never closed, a start tag whose syntax breaks, an end tag that does not
// end with ">") is passed over at its "<", and the reading goes on at the next "<".
//
// A message is an element whose start tag carries what every message carries, a `tp` and a
// `tm` that read as numbers (MessageStamp). The messages' name is the name of the first
// such start tag, the server's first line, and a message start is a start tag of that name
// that carries both. The root is the first element at the top that is neither empty nor a
// message start (a root stamped with a `tm` of its own included, whatever its name): an
// empty element before it is a broken piece, a message before it is a piece, and a reply of
// bare messages has none.
//
// At the top:
// - An element whose own end tag stands before the root's end tag (the root's last one) is
//   one piece with everything it holds: whole when it loads by itself, else broken. Its own
//   end tag is the first end tag of its name at which the count of its name's start and end
//   tags after its start comes back to nought. Nothing inside it is a piece of its own,
//   whatever it holds and however its own markup is broken.
// - An element without its own end there (a line cut short, or one that leaves an element of
//   its own name open), or a comment or the like never closed, is broken up to the next
//   message start. With none after it, it is broken up to the root's end tag, or, without
//   one, cut short: the reply ends inside it.
// - A comment, CDATA section, instruction or document type that closes is passed over.
// - An end tag is the root's, or a stray one: broken up to the piece that follows it.
//
// A line opened without its end tag and closed later by a doubled end tag
// ("<m a>x<m b>y</m></m>") reads as one line holding the next: the text cannot tell the two
// apart, so the second is never a piece of its own.
//
// Every "<" is read once, and each piece is loaded once: the split reads the text a bounded
// number of times over, however its pieces nest or break.
class ElementSplitter {
public:
    enum class Kind : uint8_t {
        kWhole,     // loads by itself
        kBroken,    // does not load by itself, or has no end of its own
        kCutShort,  // the reply ends inside it: neither whole nor broken yet
    };
    struct Piece {
        Kind kind;
        std::string_view text;
        // The `tm` of its start tag when that carries what every message carries, else a
        // null data pointer (a stray end tag, a comment never closed, a start tag without a
        // `tp` and a `tm` that read as numbers): only a message's `tm` is a time stamp.
        std::string_view tm;
    };

    explicit ElementSplitter(std::string_view text) : t_(text) {}

    // The pieces at the top in document order; `loads(span)` tells whether a span loads by
    // itself. At most the last piece is cut short.
    std::vector<Piece> Split(const std::function<bool(std::string_view)>& loads);

    // The bytes the split has read: by its reads of markup, its searches for terminators
    // and its loads.
    size_t BytesRead() const { return read_; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // A "<" that begins markup, as the reading passed it.
    struct Mark {
        enum Type : uint8_t { kStart, kEnd, kSpecial };
        static constexpr uint8_t kRead = 1;   // read whole: `next` is past it
        static constexpr uint8_t kEmpty = 2;  // a start tag that closes itself ("<x/>")
        static constexpr uint8_t kCut = 4;    // the text ends inside it
        static constexpr uint8_t kStamped = 8;   // a start tag with a numeric `tp` and `tm`
        static constexpr uint8_t kMessage = 16;  // a message start
        uint32_t at;
        uint32_t next = 0;  // where the reading goes on: past it, or at its "<" plus one
        uint32_t tmAt = 0;  // its `tm` value, when tmSize is not kNone
        uint32_t tmSize = kNone;
        uint32_t end = kNone;  // of a start tag: the mark of its own end tag
        Type type = kStart;
        uint8_t flags = 0;
    };

    // The search for one terminator ("-->", "]]>", "?>", a quote, ...) that keeps its last
    // answer: the text does not change, so a search that starts between where the last one
    // started and what it found has the same answer, and one that starts before it reads only
    // up to where the last one started. However many pieces leave one open, the text is read
    // about once for each terminator.
    class Search {
    public:
        // `anyOf`: any one byte of `what` ends the search, else `what` as a whole.
        Search(std::string_view what, bool anyOf) : what_(what), anyOf_(anyOf) {}
        // Where the first terminator at or after `p` starts, or npos; `read` grows by the
        // bytes searched.
        size_t From(std::string_view text, size_t p, size_t& read);

    private:
        size_t Find(std::string_view text, size_t p) const;
        std::string_view what_;
        bool anyOf_;
        bool known_ = false;
        size_t from_ = 0;
        size_t at_ = 0;
    };

    void ReadMarks();
    void ReadStartTag(Mark& mark);
    void ReadEndTag(Mark& mark);
    void ReadSpecial(Mark& mark);
    size_t Find(Search& search, size_t from) { return search.From(t_, from, read_); }
    std::string_view NameAt(size_t p) const;
    std::string_view NameOf(const Mark& mark) const;
    void MatchEnds();
    size_t LastEndOf(std::string_view name, size_t after) const;
    size_t NextMessage(size_t after) const;

    std::string_view t_;
    size_t read_ = 0;
    std::vector<Mark> marks_;
    std::vector<uint32_t> messages_;  // the marks of the message starts, ascending
    Search commentEnd_{"-->", false};
    Search cdataEnd_{"]]>", false};
    Search instructionEnd_{"?>", false};
    Search declarationStop_{"[>", true};
    Search subsetEnd_{"]", false};
    Search tagEnd_{">", false};
    Search tagStop_{"<>", true};
    Search doubleQuote_{"\"", false};
    Search singleQuote_{"'", false};
};

}  // namespace Kestrum::Velquin
