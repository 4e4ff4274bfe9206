#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Kestrum::Velquin {

// The server's sensitive-word setting as the main window keeps it: off until the word list
// arrives; the words are separated by "#".
struct SensitiveWords {
    bool on = false;
    std::string words;
};

// What the operator-chat page needs of the main window. GUI thread only.
class OperatorChatHost {
public:
    virtual ~OperatorChatHost() = default;

    // The operator-chat page is the active page of the window's page control.
    virtual bool IsOperatorChatPageActive() const = 0;
    // The main window is the foreground window.
    virtual bool IsForegroundWindow() const = 0;
    // The visitor-chat input may take the focus (it can and does not have it, the window
    // is in front, no other edit box has it, no navigation list is dropped down), and
    // giving it the focus.
    virtual bool CanFocusMsgInput() const = 0;
    virtual void FocusMsgInput() = 0;

    // Raises notice event `index` (pop-up and sound as the settings say).
    virtual void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                             const std::string& id) = 0;
    // Drops pending balloon notices ("delAllOpearMsg" with kind 16: every operator message).
    virtual void DelBalloonMsg(const std::string& id, int kind) = 0;

    // Navigation item "客服对话": its caption and picture (14, 15, 16 are the flash
    // frames, 15 also the normal picture); the host redraws the bar.
    virtual void SetOperatorChatNavCaption(const std::string& caption) = 0;
    virtual void SetOperatorChatNavPicture(int picture) = 0;

    // The server's sensitive-word setting.
    virtual SensitiveWords GetSensitiveWords() const = 0;
    // The push size limit for files in MiB (5 until the server's configuration says).
    virtual int32_t MaxFileSize() const = 0;
    // The window's open-file dialog (no filter); nullopt when cancelled.
    virtual std::optional<std::string> ChooseFileToSend() = 0;
};

}  // namespace Kestrum::Velquin
