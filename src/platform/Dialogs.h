#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestrum::Platform {

// Message boxes as the core asks for them: a text, a caption and a box type made of one
// button set and one icon, answering with the button chosen. The values are those the
// settings and callers were written against.
namespace Box {
constexpr int kOk = 0x0;
constexpr int kOkCancel = 0x1;
constexpr int kYesNoCancel = 0x3;
constexpr int kYesNo = 0x4;
constexpr int kIconError = 0x10;
constexpr int kIconQuestion = 0x20;
constexpr int kIconWarning = 0x30;
constexpr int kIconInformation = 0x40;
constexpr int kButtonMask = 0x0F;
constexpr int kIconMask = 0xF0;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
}  // namespace Box

class Dialogs {
public:
    // Receives the button (Box::kId*) of an asked question.
    using Answer = std::function<void(int button)>;

    virtual ~Dialogs() = default;
    // Shows a modal box; `owned` makes it a child of the active window. Returns Box::kId*.
    virtual int MessageBox(const std::string& text, const std::string& caption, int type,
                           bool owned) = 0;
    // Asks without waiting: opens a box modal to the active window and returns at once;
    // `answer` runs later, on the GUI thread, with the button chosen (Box::kIdCancel when
    // the box is closed otherwise). The session core asks this way, so no nested message
    // loop runs under its operations; an answer looks up what it is about again. This
    // base answers at once through MessageBox, for dialogs that never wait.
    virtual void Ask(const std::string& text, const std::string& caption, int type, Answer answer);
};

// The process's dialogs. Until the user interface installs its own, boxes are written to
// standard error and answered with their default button (OK, Yes).
Dialogs& GetDialogs();
void SetDialogs(std::unique_ptr<Dialogs> dialogs);

// The one way to show a message box: through the process's dialogs (so tests see it in
// their recording fake), with the text, caption and box type (one button set of Box plus
// one icon), owned by the active window when `owned` is set and by no window otherwise.
// Returns the button chosen (Box::kId*).
int ShowMessageBox(const std::string& text, const std::string& caption, int type, bool owned);

// A fake for tests: records every box and answers a modal one with a preset button. An
// asked question is recorded and waits until the test answers it (AnswerNext).
class RecordingDialogs : public Dialogs {
public:
    struct Shown {
        std::string text, caption;
        int type;
        bool owned;
    };
    int MessageBox(const std::string& text, const std::string& caption, int type,
                   bool owned) override;
    void Ask(const std::string& text, const std::string& caption, int type, Answer answer) override;
    // Answers the oldest waiting question with `button`; false when none waits.
    bool AnswerNext(int button);
    size_t Waiting() const { return pending.size(); }

    std::vector<Shown> shown;
    int answer = Box::kIdOk;
    std::vector<Shown> asked;
    std::vector<Answer> pending;
};

}  // namespace Kestrum::Platform
