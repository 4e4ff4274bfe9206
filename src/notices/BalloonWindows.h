#pragma once
#include <cstdint>
#include <string>

namespace Kestrum::Velquin::Balloon {

class HistoryMsgList;

// The notice a balloon shows: the count of the unhandled entry it was added to (0 when
// its type keeps none), the type after the balloon component's adjustments, the ID it
// is about and its two texts.
struct BalloonNotice {
    int32_t count = 0;
    int32_t type = 0;
    std::string id;
    std::string headline;
    std::string detail;

    bool operator==(const BalloonNotice&) const = default;
};

enum class BalloonWindow { Request, System, Common, History };

// What the balloon component needs of its four windows. The program's windows implement
// it; tests record the calls.
class BalloonWindows {
public:
    virtual ~BalloonWindows() = default;

    virtual void ShowRequest(const BalloonNotice& notice) = 0;
    virtual void ShowSystem(const BalloonNotice& notice) = 0;
    virtual void ShowCommon(const BalloonNotice& notice) = 0;
    // Shows or refreshes the unhandled window with the list.
    virtual void ShowHistory(HistoryMsgList& list) = 0;

    virtual bool IsVisible(BalloonWindow window) const = 0;
    virtual void Close(BalloonWindow window) = 0;
    // Puts a visible window on top of the other topmost windows again, where it is.
    virtual void BringToFront(BalloonWindow window) = 0;
    // Starts the unhandled window's check that closes it once the mouse is away.
    virtual void StartHistoryHideCheck() = 0;

    // The request balloon's body text and refusal marker ("ReFuse" while a refused
    // transfer is shown).
    virtual std::string RequestBodyText() const = 0;
    virtual std::string RequestRefusalMarker() const = 0;

    // The unhandled window's title, and the font of every window's texts.
    virtual void ChangeLanguage(const std::string& historyTitle, const std::string& fontName,
                                uint8_t charset) = 0;
};

}  // namespace Kestrum::Velquin::Balloon
