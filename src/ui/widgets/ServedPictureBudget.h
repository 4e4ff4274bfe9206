#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace Kestrum::Velquin {

// Bounds the chat servers' pictures that the chat pages wait for at once. Each picture the
// console serves a page holds files of the web engine's until it is answered, however soon
// that is, and a page of hundreds of pictures asks for all of them in one burst; a picture
// beyond the bound is refused before the engine sends it, so the files stay few (the page
// shows it broken until the console, which fetches it meanwhile off the engine, keeps it:
// see ChatView).
//
// A picture counts from its admission: first as pending until its request reaches the
// server (Claim) or, should it never arrive (the page went meanwhile), until `unclaimedFor`
// passed; then until Release. An admission is for one request, named by the caller: only
// that request claims it, so a request that needed none (a picture kept, answered at once)
// takes no other picture's place. Thread-safe.
class ServedPictureBudget {
public:
    using Clock = std::chrono::steady_clock;

    ServedPictureBudget(size_t limit, Clock::duration unclaimedFor)
        : limit_(limit), unclaimedFor_(unclaimedFor) {}

    // Whether one more picture may be asked for now, by the request `request`; an admitted
    // one counts from now on.
    bool Admit(const std::string& request, Clock::time_point now);
    // The request `request` reached the server: its pending admission (the oldest, should
    // it have several) becomes a request under way. One that came without an admission, or
    // whose admission lapsed, counts as well and takes no other's.
    void Claim(const std::string& request, Clock::time_point now);
    // As Claim, for a request that is to wait for its picture: it counts when it holds its
    // own admission, or when the pictures counted leave room for it. Else (its admission
    // lapsed before it came, and later pictures took the room) nothing counts and the
    // result is false: the caller answers it at once, as a picture refused.
    bool ClaimIfRoom(const std::string& request, Clock::time_point now);
    // A request under way ended.
    void Release();
    // The pictures counted now.
    size_t Counted(Clock::time_point now);

private:
    void DropUnclaimed(Clock::time_point now);
    // Drops the pending admission of `request` (the oldest, should it have several); false
    // when it has none. With mutex_ held.
    bool TakeAdmission(const std::string& request);

    const size_t limit_;
    const Clock::duration unclaimedFor_;
    std::mutex mutex_;
    struct Admission {
        std::string request;
        Clock::time_point at;
    };
    std::deque<Admission> pending_;  // oldest first
    size_t underWay_ = 0;
};

}  // namespace Kestrum::Velquin
