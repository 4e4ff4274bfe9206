#pragma once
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
    virtual ~Dialogs() = default;
    // Shows a modal box; `owned` makes it a child of the active window. Returns Box::kId*.
    virtual int MessageBox(const std::string& text, const std::string& caption, int type,
                           bool owned) = 0;
};

// The process's dialogs. Until the user interface installs its own, boxes are written to
// standard error and answered with their default button (OK, Yes).
Dialogs& GetDialogs();
void SetDialogs(std::unique_ptr<Dialogs> dialogs);

// A fake for tests: records every box and answers with a preset button.
class RecordingDialogs : public Dialogs {
public:
    struct Shown {
        std::string text, caption;
        int type;
        bool owned;
    };
    int MessageBox(const std::string& text, const std::string& caption, int type,
                   bool owned) override;
    std::vector<Shown> shown;
    int answer = Box::kIdOk;
};

}  // namespace Kestrum::Platform
