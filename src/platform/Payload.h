#pragma once
#include <memory>
#include <typeinfo>
#include <utility>

namespace Kestrum::Platform {

// A move-only box that owns one object of any type. A message carries its payload in
// one, so ownership moves with the message and whatever is left in a dropped message
// is freed with it. Take<T>() hands the object back only as the type it was put in as.
class Payload {
public:
    Payload() = default;
    template <class T>
    explicit Payload(std::unique_ptr<T> object)
        : ptr_(object.release()), deleter_(&Delete<T>), type_(&typeid(T)) {}
    Payload(Payload&& other) noexcept { swap(other); }
    Payload& operator=(Payload&& other) noexcept {
        Payload(std::move(other)).swap(*this);
        return *this;
    }
    ~Payload() {
        if (ptr_) deleter_(ptr_);
    }
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;

    explicit operator bool() const { return ptr_ != nullptr; }

    template <class T>
    bool Holds() const {
        return ptr_ && *type_ == typeid(T);
    }
    // The object, or null when the box is empty or holds another type.
    template <class T>
    T* Get() const {
        return Holds<T>() ? static_cast<T*>(ptr_) : nullptr;
    }
    // Takes the object out; null (and the box unchanged) on a type mismatch.
    template <class T>
    std::unique_ptr<T> Take() {
        if (!Holds<T>()) return nullptr;
        T* p = static_cast<T*>(ptr_);
        ptr_ = nullptr;
        return std::unique_ptr<T>(p);
    }

private:
    template <class T>
    static void Delete(void* p) {
        delete static_cast<T*>(p);
    }
    void swap(Payload& o) noexcept {
        std::swap(ptr_, o.ptr_);
        std::swap(deleter_, o.deleter_);
        std::swap(type_, o.type_);
    }

    void* ptr_ = nullptr;
    void (*deleter_)(void*) = nullptr;
    const std::type_info* type_ = nullptr;
};

// A window or thread message: its number, two plain parameters and an owned payload.
struct Message {
    unsigned id = 0;
    long long wparam = 0;
    long long lparam = 0;
    Payload payload;

    Message() = default;
    Message(unsigned id_, long long w = 0, long long l = 0) : id(id_), wparam(w), lparam(l) {}
    template <class T>
    Message(unsigned id_, std::unique_ptr<T> object, long long w = 0)
        : id(id_), wparam(w), payload(std::move(object)) {}
};

// Message numbers used between the threads and the windows.
namespace Msg {
constexpr unsigned kUser = 0x0400;
constexpr unsigned kDownMessage = kUser + 100;       // 1124: a server message to the main window
constexpr unsigned kUpCommand = kUser + 101;         // 1125: a command to a channel thread
constexpr unsigned kUpResponse = kUser + 102;        // 1126: a command's result to the main window
constexpr unsigned kConnectionStatus = kUser + 103;  // 1127: connection good/bad
constexpr unsigned kFaqFile = kUser + 104;           // 1128: a downloaded FAQ file
constexpr unsigned kNetSpeed = kUser + 105;          // 1129: reachability probe result
constexpr unsigned kChannelCall = kUser + 106;  // 1130: a channel's call to run on the GUI thread
constexpr unsigned kAsyDelegate = kUser + 900;       // 1924: a one-shot worker's result
constexpr unsigned kBalloonClick = kUser + 1001;     // 2025
constexpr unsigned kRecordDone = kUser + 1111;       // 2135: a finished customer-record command
constexpr unsigned kQuit = 0x0012;                   // 18: the quit message of a worker loop
}  // namespace Msg

}  // namespace Kestrum::Platform
