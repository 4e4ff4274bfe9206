#include "util/Loger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/ProgramFolder.h"

namespace Kestrum::Velquin {

Loger::Loger(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size >= kMaxSize) std::filesystem::remove(path, ec);
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

Loger::~Loger() {
    if (fd_ >= 0) ::close(fd_);
}

std::string_view Loger::Label(int32_t type) {
    switch (type) {
        case 0:
            return "[debug]";
        case 1:
            return "[warn]";
        case 2:
        case 1000:
        case -1:
            return "[error]";
        default:
            return "";
    }
}

std::string Loger::FormatLine(std::string_view dateTime, int32_t type, std::string_view tag,
                              std::string_view text) {
    std::string line;
    line.reserve(dateTime.size() + tag.size() + text.size() + 20);  // room for the line end
    line.append(dateTime).append("  ").append(Label(type)).append("  ");
    line.append(tag).append("   ").append(text);
    return line;
}

std::string Loger::NowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string Loger::CutNote(size_t length) {
    return " ... (" + std::to_string(length) + " bytes)";
}

namespace {

// The length of the control character at text[i] (1 for C0 and DEL, 2 for C1, 3 for
// U+2028 and U+2029), 0 when there is none.
size_t ControlAt(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto n = static_cast<unsigned char>(text[i + 1]);
        if (n >= 0x80 && n <= 0x9F) return 2;
    }
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        const auto n = static_cast<unsigned char>(text[i + 2]);
        if (n == 0xA8 || n == 0xA9) return 3;
    }
    return 0;
}

void AppendEscape(std::string& out, std::string_view control) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto c = static_cast<unsigned char>(control[0]);
    if (control.size() == 1) {
        switch (c) {
            case '\n':
                out += "\\n";
                return;
            case '\r':
                out += "\\r";
                return;
            case '\t':
                out += "\\t";
                return;
            default:
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
                return;
        }
    }
    // Decode the two- or three-byte sequence into its code point.
    unsigned code = 0;
    if (control.size() == 2) {
        code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(control[1]) & 0x3Fu);
    } else {
        code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(control[1]) & 0x3Fu) << 6) |
               (static_cast<unsigned char>(control[2]) & 0x3Fu);
    }
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

}  // namespace

std::optional<std::string> Loger::EscapeControls(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && ControlAt(text, i) == 0) ++i;
    if (i == text.size()) return std::nullopt;
    std::string out;
    out.reserve(text.size() + 16);
    out.append(text.substr(0, i));
    while (i < text.size()) {
        if (const size_t length = ControlAt(text, i)) {
            AppendEscape(out, text.substr(i, length));
            i += length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void Loger::StartAnewAtLimit() {
    // The open file itself is emptied, so the log goes on in the same file even when its
    // folder was renamed or removed meanwhile. A device such as /dev/null has no size and
    // is never started anew.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (static_cast<std::uintmax_t>(st.st_size) >= kMaxSize) (void)::ftruncate(fd_, 0);
}

void Loger::Log(int32_t type, std::string_view tag, std::string_view text) {
    if (type < minType_ && type != -1) return;
    try {
        // The text is written as it is, after its head: a long text (a whole reply) is not
        // copied into a line first. Past its first MiB only its length is written, cut
        // where no UTF-8 character is split.
        // Control characters are escaped, so no value can end the line early or forge a
        // line of its own; a text without any is not copied.
        const std::optional<std::string> safeTag = EscapeControls(tag);
        const std::string head = FormatLine(NowText(), type, safeTag ? *safeTag : tag, {});
        std::string note;
        if (text.size() > kMaxTextBytes) {
            size_t cut = kMaxTextBytes;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            note = CutNote(text.size());
            text = text.substr(0, cut);
        }
        const std::optional<std::string> escaped = EscapeControls(text);
        if (escaped) text = *escaped;
        static constexpr char kLineEnd[] = "\r\n";
        iovec parts[4] = {{const_cast<char*>(head.data()), head.size()},
                          {const_cast<char*>(text.data()), text.size()},
                          {note.data(), note.size()},
                          {const_cast<char*>(kLineEnd), 2}};
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return;
        StartAnewAtLimit();
        // One call writes the whole line as a rule (the file is appended to, so lines of
        // another process never land inside it); the rest follows if it wrote less.
        size_t part = 0;
        while (part < 4) {
            const ssize_t written = ::writev(fd_, parts + part, static_cast<int>(4 - part));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // a line that cannot be written is dropped
            auto left = static_cast<size_t>(written);
            while (part < 4 && left >= parts[part].iov_len) left -= parts[part++].iov_len;
            if (part < 4) {
                parts[part].iov_base = static_cast<char*>(parts[part].iov_base) + left;
                parts[part].iov_len -= left;
            }
        }
    } catch (...) {
        // A line that cannot be formatted or written is dropped; the caller never sees it.
    }
}

LogerBuilder::LogerBuilder()
    : loger_(std::make_unique<Loger>(Platform::ProgramFolder() + "log.log")) {}

VelquinBuilder& VelquinBuilder::Instance() {
    // Never destroyed: a thread still at work while the process ends (its display gone,
    // for one) may log until the very end.
    static VelquinBuilder* const instance = new VelquinBuilder;
    return *instance;
}

}  // namespace Kestrum::Velquin
