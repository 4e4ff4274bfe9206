#pragma once
#include <string>

namespace Kestrum::Velquin {

// Plays the notice sounds without waiting for them to end. A sound that cannot be
// played (missing resource, a path that is no readable wave file) plays nothing and is
// logged once per call; the operator sees no box.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // One of the program's own sounds: "On" + a notice event's name, or "Welcome".
    virtual void PlayResource(const std::string& name) = 0;
    // A wave file the operator chose.
    virtual void PlayFile(const std::string& path) = 0;
};

}  // namespace Kestrum::Velquin
