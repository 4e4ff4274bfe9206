#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// A text with its control characters escaped (Loger::EscapeControls), in a buffer of its
// own: written in one pass over the text, so the buffer is never filled with zeros first.
class EscapedText {
public:
    EscapedText(std::unique_ptr<char[]> data, size_t size) : data_(std::move(data)), size_(size) {}
    std::string_view View() const { return {data_.get(), size_}; }
    operator std::string_view() const { return View(); }
    friend bool operator==(const EscapedText& a, std::string_view b) { return a.View() == b; }

private:
    std::unique_ptr<char[]> data_;
    size_t size_;
};

// The program's one log file. Every thread logs through the one instance reached by
// VelquinBuilder::Instance().GetLoger(); each line is written and flushed under one lock.
class Loger {
public:
    // The types of a line: Debug, Warn and Error carry their label; a stamp line (the
    // start stamp, the traces of the login and of the command paths) carries none and
    // is always written.
    static constexpr int32_t kDebug = 0;
    static constexpr int32_t kWarn = 1;
    static constexpr int32_t kError = 2;
    static constexpr int32_t kStamp = 1000;

    // Size at which the file is started anew (16 MiB): one that has reached it is deleted
    // at start, and while running the next line after it has been reached begins a new
    // file. With the cut below, the file stays within kMaxSize plus one line.
    static constexpr std::uintmax_t kMaxSize = 16u * 1024u * 1024u;
    // The longest text written whole (1 MiB); a longer one is written as its first 1 MiB
    // followed by its length, so that no single line (a huge reply) can flood the file.
    static constexpr size_t kMaxTextBytes = size_t{1} << 20;

    // Opens `path` for appending; a file of kMaxSize bytes or more is deleted first.
    // A file that cannot be opened drops every later line silently.
    explicit Loger(const std::string& path);
    ~Loger();
    Loger(const Loger&) = delete;
    Loger& operator=(const Loger&) = delete;

    // Writes "<date time>  <label>  <tag>   <text>" and a line end when the type is at
    // least the minimum type (0) or is -1. Control characters in the tag and the text are
    // written escaped (EscapeControls), so each call is one line whatever the text holds.
    // Never throws.
    void Log(int32_t type, std::string_view tag, std::string_view text);
    void Debug(std::string_view tag, std::string_view text) { Log(kDebug, tag, text); }
    void Warn(std::string_view tag, std::string_view text) { Log(kWarn, tag, text); }
    void Error(std::string_view tag, std::string_view text) { Log(kError, tag, text); }

    // The label of a type: "[debug]", "[warn]", "[error]" or empty.
    static std::string_view Label(int32_t type);

    // One formatted line without its line end, as Log writes it.
    static std::string FormatLine(std::string_view dateTime, int32_t type, std::string_view tag,
                                  std::string_view text);

    // The local time as the log shows it: "yyyy-mm-dd hh:mm:ss".
    static std::string NowText();

    // `text` with every control character written as an escape: "\n", "\r", "\t", "\xHH"
    // for the other C0 characters and DEL, "\uHHHH" for the C1 characters and the line and
    // paragraph separators U+2028, U+2029. Null when `text` holds none (nothing to copy).
    static std::optional<EscapedText> EscapeControls(std::string_view text);
    // The same with vector registers of at most `registerBytes` bytes (64, 32, 16; below 16
    // none), so that each way the processor offers can be checked against the others.
    static std::optional<EscapedText> EscapeControls(std::string_view text, size_t registerBytes);

    // What stands after the first kMaxTextBytes of a longer text (its length in bytes).
    static std::string CutNote(size_t length);

private:
    // Starts the file anew when it has reached kMaxSize; with the lock held.
    void StartAnewAtLimit();

    std::mutex mutex_;
    int fd_ = -1;  // the file, opened for appending; each line goes out as it is written
    int32_t minType_ = 0;
};

// Owns the one Loger of the process.
class LogerBuilder {
public:
    LogerBuilder();
    Loger& GetLoger() { return *loger_; }

private:
    std::unique_ptr<Loger> loger_;
};

// Process-wide owner of the builders; made on first use.
class VelquinBuilder {
public:
    static VelquinBuilder& Instance();
    Loger& GetLoger() { return builder_.GetLoger(); }

private:
    VelquinBuilder() = default;
    LogerBuilder builder_;
};

// Shorthand for VelquinBuilder::Instance().GetLoger().
inline Loger& Log() {
    return VelquinBuilder::Instance().GetLoger();
}

}  // namespace Kestrum::Velquin
