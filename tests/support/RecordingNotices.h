#pragma once
// Stand-ins for the notice windows and the sound player: nothing reaches the screen or the
// speaker; what was asked of them is recorded.
#include <string>
#include <vector>

#include "notices/BalloonWindows.h"
#include "notices/SoundPlayer.h"

namespace Kestrum::Test {

class RecordingBalloonWindows : public Velquin::Balloon::BalloonWindows {
public:
    using BalloonNotice = Velquin::Balloon::BalloonNotice;
    using BalloonWindow = Velquin::Balloon::BalloonWindow;

    void ShowRequest(const BalloonNotice& n) override { shown.push_back(n); }
    void ShowSystem(const BalloonNotice& n) override {
        shown.push_back(n);
        system.push_back(n.headline);
    }
    void ShowCommon(const BalloonNotice& n) override { shown.push_back(n); }
    void ShowHistory(Velquin::Balloon::HistoryMsgList&) override { ++historyShown; }
    bool IsVisible(BalloonWindow) const override { return false; }
    void Close(BalloonWindow) override {}
    void BringToFront(BalloonWindow) override {}
    void StartHistoryHideCheck() override {}
    std::string RequestBodyText() const override { return ""; }
    std::string RequestRefusalMarker() const override { return ""; }
    void ChangeLanguage(const std::string&, const std::string&, uint8_t) override {}

    // The request, system and common notices in the order shown.
    std::vector<BalloonNotice> shown;
    // The headlines of the system notices.
    std::vector<std::string> system;
    int historyShown = 0;
};

// Records "res:" + name for a built-in sound and "file:" + path for a sound file.
class RecordingSoundPlayer : public Velquin::SoundPlayer {
public:
    void PlayResource(const std::string& name) override { played.push_back("res:" + name); }
    void PlayFile(const std::string& path) override { played.push_back("file:" + path); }
    std::vector<std::string> played;
};

}  // namespace Kestrum::Test
