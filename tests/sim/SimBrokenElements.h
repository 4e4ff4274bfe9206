#pragma once
#include <string>

namespace Kestrum::Sim {

// The ways a server breaks one message element of a long-poll batch.
enum class Breakage {
    MissingEndTag,        // its end tag left out
    WrongEndTag,          // closed by an end tag of another name
    UnclosedQuote,        // an unescaped quote in a visitor's name leaves a value open
    UnclosedComment,      // a comment in its content never closed
    UnclosedCData,        // a CDATA section in its content never closed
    StrayEndTag,          // whole, but followed by the batch's end tag before the next message
    DeepUnclosed,         // 64 elements opened in its content and never closed
    UnclosedInstruction,  // a processing instruction in its content never closed
    EndTagsInText,        // a visitor's unescaped "</m><img src=x></m>" in its text
    // A piece standing before it, never closed:
    OpenCommentBefore,      // a comment
    OpenCDataBefore,        // a CDATA section
    OpenInstructionBefore,  // a processing instruction
    OpenDoctypeBefore,      // a document type with an internal subset
    OpenElementBefore,      // an element of another name ("<br>")
};

// `element`, a message element with content ("<m ...>text</m>"), broken the given way, to
// be queued among whole ones (SimChatServer::QueueMessages). In SimHostileFaults.cpp.
std::string BreakElement(const std::string& element, Breakage how);

}  // namespace Kestrum::Sim
