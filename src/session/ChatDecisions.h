#pragma once
#include <string>

namespace Kestrum::Platform {
class RemoteHelpLauncher;
}

namespace Kestrum::Velquin {

class BusinessAgent;

// What a click on a decision link of the chat display did.
enum class DecisionOutcome {
    Ignored,         // no current chat, or no line of it carries the token: nothing done
    Done,            // the line was rewritten and the session told; redraw the display
    ProgramMissing,  // the remote-view program did not start: nothing changed
};

// The remote-view program, beside the executable; started without arguments.
inline constexpr char kRemoteViewProgram[] = "VelquinRemotoView.exe";
// The box shown when it does not start.
inline constexpr char kRemoteViewFailed[] = "调用远程协助模块失败！";

// Acts on a click on the decision link with `token` in the current chat: only a link the
// console made for a line of the current visitor's current chat counts, found by its
// token; a token of another chat, one already used or any other text does nothing.
//
// Remote-assistance offers (steps 33 and 11): the answer goes to the session (33 through
// the remote-help command, whose accept first starts the remote-help program and goes out
// only when it runs; 11 as a remote step), the offer becomes the plain invitation
// sentence and a note line says what was chosen. A ready connection (steps 12 and 22):
// accepting first starts the remote-view program from `programFolder` (fixed name, no
// arguments) and stops when it does not start; the answer goes as a remote step. A file
// cancel rewrites the file line to the cancellation sentence and sends nothing. Names and
// the file name enter the lines escaped.
DecisionOutcome ClickDecisionLink(BusinessAgent& agent, const std::string& token,
                                  Platform::RemoteHelpLauncher& launcher,
                                  const std::string& programFolder);

}  // namespace Kestrum::Velquin
