/*
 * Holds the [Filter] section's eight show/hide switches for visitor groups, each a plain bool with
 * a getter and a setter. The object owns the IniFile handed to its constructor, and copying is
 * deleted so callers share the one object that Instance returns instead of working on copies.
 * Setters only assign their field and none of them touches ini_, so a changed switch stays in
 * memory until Save is called.
 */
#pragma once

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Filter": which groups of visitors the visitor grid shows. GUI thread only.
class FilterConfig {
public:
    static constexpr const char* kSection = "Filter";

    explicit FilterConfig(Platform::IniFile ini);
    FilterConfig(const FilterConfig&) = delete;
    FilterConfig& operator=(const FilterConfig&) = delete;

    // Returns a reference. Because copying is deleted, every caller works on the same object.
    static FilterConfig& Instance();

    void Save();

    bool GetViewWaitFor() const { return viewWaitFor_; }
    void SetViewWaitFor(bool value) { viewWaitFor_ = value; }
    bool GetViewSurfer() const { return viewSurfer_; }
    void SetViewSurfer(bool value) { viewSurfer_ = value; }
    bool GetViewInviteNotResponse() const { return viewInviteNotResponse_; }
    void SetViewInviteNotResponse(bool value) { viewInviteNotResponse_ = value; }
    bool GetViewChatWithMe() const { return viewChatWithMe_; }
    void SetViewChatWithMe(bool value) { viewChatWithMe_ = value; }
    bool GetViewChatWithOthers() const { return viewChatWithOthers_; }
    void SetViewChatWithOthers(bool value) { viewChatWithOthers_ = value; }
    bool GetViewTransferToMe() const { return viewTransferToMe_; }
    void SetViewTransferToMe(bool value) { viewTransferToMe_ = value; }
    bool GetViewTransferToOthers() const { return viewTransferToOthers_; }
    void SetViewTransferToOthers(bool value) { viewTransferToOthers_ = value; }
    bool GetViewOffline() const { return viewOffline_; }
    void SetViewOffline(bool value) { viewOffline_ = value; }

private:
    Platform::IniFile ini_;
    // Each view flag starts true, so a group is hidden only when its flag is set to false.
    bool viewSurfer_ = true;
    bool viewWaitFor_ = true;
    bool viewInviteNotResponse_ = true;
    bool viewChatWithMe_ = true;
    bool viewChatWithOthers_ = true;
    bool viewTransferToMe_ = true;
    bool viewTransferToOthers_ = true;
    bool viewOffline_ = true;
};

}  // namespace Kestrum::Velquin::AppConfig
