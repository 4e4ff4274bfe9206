#include "util/Loger.h"

#include <ctime>
#include <filesystem>

#include "platform/ProgramFolder.h"

namespace Kestrum::Velquin {

Loger::Loger(const std::string& path) : path_(path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size >= kMaxSize) std::filesystem::remove(path, ec);
    out_.open(path, std::ios::out | std::ios::app | std::ios::binary);
    out_.seekp(0, std::ios::end);  // so that the stream's position tells the file's size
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

void Loger::StartAnewAtLimit() {
    // The position of the stream is the file's size (it appends); a device such as
    // /dev/null stays at 0 and is never started anew.
    const std::streamoff size = out_.tellp();
    if (size <= 0 || static_cast<std::uintmax_t>(size) < kMaxSize) return;
    out_.close();
    out_.clear();
    out_.open(path_, std::ios::out | std::ios::trunc | std::ios::binary);
}

void Loger::Log(int32_t type, std::string_view tag, std::string_view text) {
    if (type < minType_ && type != -1) return;
    try {
        // The text is written as it is, after its head: a long text (a whole reply) is not
        // copied into a line first. Past its first MiB only its length is written, cut
        // where no UTF-8 character is split.
        const std::string head = FormatLine(NowText(), type, tag, {});
        std::string note;
        if (text.size() > kMaxTextBytes) {
            size_t cut = kMaxTextBytes;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            note = CutNote(text.size());
            text = text.substr(0, cut);
        }
        std::lock_guard lock(mutex_);
        if (!out_.is_open()) return;
        StartAnewAtLimit();
        if (!out_.is_open()) return;
        out_.write(head.data(), static_cast<std::streamsize>(head.size()));
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        out_.write(note.data(), static_cast<std::streamsize>(note.size()));
        out_.write("\r\n", 2);
        out_.flush();
        out_.clear();
    } catch (...) {
        // A line that cannot be written is dropped; the caller never sees it.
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
