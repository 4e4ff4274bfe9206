#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/Gbk.h"

namespace Kestrum::Platform {
namespace {

// Writers in this process take turns, so two writes never lose each other's change.
std::mutex g_writeMutex;

// Writers in other processes (a second copy of the program) take turns with this one: a
// lock on the file's folder is held from loading the file to renaming the new one over
// it. (The file itself is replaced by each write, so it cannot hold the lock.) Without
// the lock a write goes on alone.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) {
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

enum class LineKind { Other, Section, Key };

struct Line {
    std::string text;  // the line as in the file, without its line end
    LineKind kind = LineKind::Other;
    std::string name;     // section name or key name
    size_t valuePos = 0;  // for a key: where the value begins in `text`
};

// The file's lines in order, and how it was laid out.
struct Document {
    bool bom = false;
    bool crlf = false;
    std::vector<Line> lines;
};

Line ParseLine(std::string_view raw) {
    Line line;
    line.text = std::string(raw);
    std::string_view t = Trim(raw);
    if (t.empty() || t.front() == ';') return line;
    if (t.front() == '[') {
        size_t close = t.rfind(']');
        if (close == std::string_view::npos) return line;
        line.kind = LineKind::Section;
        line.name = std::string(Trim(t.substr(1, close - 1)));
        return line;
    }
    size_t eq = raw.find('=');
    if (eq == std::string_view::npos) return line;
    std::string_view key = Trim(raw.substr(0, eq));
    if (key.empty()) return line;
    line.kind = LineKind::Key;
    line.name = std::string(key);
    line.valuePos = eq + 1;
    return line;
}

// Reads the whole file; a missing file reads as empty, any other failure is false.
bool ReadBytes(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno == ENOENT || errno == ENOTDIR;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The lines and layout of the file's bytes.
void Parse(std::string_view view, Document& doc) {
    if (view.substr(0, kBom.size()) == kBom) {
        doc.bom = true;
        view.remove_prefix(kBom.size());
    }
    std::string text = ToUtf8Guess(view);
    size_t firstLf = text.find('\n');
    doc.crlf = firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        doc.lines.push_back(ParseLine(raw));
        pos = end + 1;
    }
}

// Loads the file; false when it exists but cannot be read (a write must then not
// replace it). A missing file is an empty document.
bool Load(const std::string& path, Document& doc) {
    std::string bytes;
    if (!ReadBytes(path, bytes)) return false;
    Parse(bytes, doc);
    return true;
}

// Parsed files kept between reads, so reading many keys reads the file once. An entry
// holds while the file has the same device, inode, size and change times; a file replaced
// by a write of another process (a new inode) or written in place (new times) is read
// again. Writes of this process drop the entry of their path before and after they write,
// and a reading that began before a write keeps nothing. Only a file whose times lie before
// the tick of its reading is kept, so a change in the same tick cannot go unseen.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
    return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

struct CachedDocument {
    FileStamp stamp;
    std::shared_ptr<const Document> doc;
};

class DocumentCache {
public:
    static DocumentCache& Get() {
        static DocumentCache* cache = new DocumentCache;  // never destroyed: used at exit too
        return *cache;
    }

    // The parsed file; an empty document when it is missing, null when it cannot be read.
    std::shared_ptr<const Document> Load(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return Missing(errno);
        {
            std::lock_guard lock(mutex_);
            const auto it = entries_.find(path);
            if (it != entries_.end() && it->second.stamp == StampOf(st)) return it->second.doc;
        }
        const uint64_t generation = writes_.load();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Missing(errno);
        // The stamp of the file read, not of the one found above: a write may have come
        // between the two.
        std::string bytes;
        bool ok = ::fstat(fd, &st) == 0;
        // A file changed within the current tick of the clock that stamps files may change
        // again within it without new times: such a reading is not kept.
        struct timespec now {};
        const bool settled = ok && ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                             Before(st.st_mtim, now) && Before(st.st_ctim, now);
        ok = ok && ReadAll(fd, bytes);
        ::close(fd);
        if (!ok) return nullptr;
        auto doc = std::make_shared<Document>();
        Parse(bytes, *doc);
        std::lock_guard lock(mutex_);
        if (settled && writes_.load() == generation) {
            if (entries_.size() >= kMaxEntries) entries_.clear();
            entries_[path] = {StampOf(st), doc};
        }
        return doc;
    }

    // Before and after this process writes the file.
    void Forget(const std::string& path) {
        std::lock_guard lock(mutex_);
        writes_.fetch_add(1);
        entries_.erase(path);
    }

private:
    static constexpr size_t kMaxEntries = 32;

    static std::shared_ptr<const Document> Missing(int error) {
        if (error != ENOENT && error != ENOTDIR) return nullptr;
        static const auto empty = std::make_shared<const Document>();
        return empty;
    }

    static bool Before(const struct timespec& a, const struct timespec& b) {
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
    }

    static bool ReadAll(int fd, std::string& out) {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0) return true;
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            out.append(buf, static_cast<size_t>(n));
        }
    }

    std::mutex mutex_;
    std::atomic<uint64_t> writes_{0};
    std::map<std::string, CachedDocument> entries_;
};

// Drops the kept reading of a path when it is made and when it ends, around a write.
class ForgetAroundWrite {
public:
    explicit ForgetAroundWrite(const std::string& path) : path_(path) {
        DocumentCache::Get().Forget(path_);
    }
    ~ForgetAroundWrite() { DocumentCache::Get().Forget(path_); }
    ForgetAroundWrite(const ForgetAroundWrite&) = delete;
    ForgetAroundWrite& operator=(const ForgetAroundWrite&) = delete;

private:
    const std::string& path_;
};

// Index range [begin, end) of the lines of the first section called `section`
// (begin is the header line); begin == npos when there is none.
struct Range {
    size_t begin = std::string::npos;
    size_t end = 0;
};

Range FindSection(const Document& doc, std::string_view section) {
    Range r;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& l = doc.lines[i];
        if (l.kind != LineKind::Section) continue;
        if (r.begin != std::string::npos) {
            r.end = i;
            return r;
        }
        if (EqualsNoCase(l.name, section)) r.begin = i;
    }
    if (r.begin != std::string::npos) r.end = doc.lines.size();
    return r;
}

const Line* FindKey(const Document& doc, std::string_view section, std::string_view key) {
    Range r = FindSection(doc, section);
    if (r.begin == std::string::npos) return nullptr;
    for (size_t i = r.begin + 1; i < r.end; ++i) {
        const Line& l = doc.lines[i];
        if (l.kind == LineKind::Key && EqualsNoCase(l.name, key)) return &l;
    }
    return nullptr;
}

// The first `max` code points of UTF-8 text.
std::string_view CutCodePoints(std::string_view s, size_t max) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (count == max) return s.substr(0, i);
        ++count;
    }
    return s;
}

// The value of a key line as a read gives it: trimmed and cut to the longest readable
// length.
std::string ValueOf(const Line& line) {
    const std::string_view value = Trim(std::string_view(line.text).substr(line.valuePos));
    return std::string(CutCodePoints(value, IniFile::kMaxValueLength));
}

bool ValidSection(std::string_view s) {
    return Trim(s).size() == s.size() && s.find_first_of("]\r\n") == std::string_view::npos;
}

bool ValidKey(std::string_view k) {
    std::string_view t = Trim(k);
    return !t.empty() && t.size() == k.size() &&
           k.find_first_of("=\r\n") == std::string_view::npos && k.front() != '[' &&
           k.front() != ';';
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the document through a temporary file beside the target and renames it. A
// symbolic link is followed, so the file it names is replaced and the link stays. A
// read-only file is not replaced: the write fails, as it does where the file cannot be
// written. The new file reaches the disk before it replaces the old one, so a power cut
// leaves one or the other.
bool Store(const std::string& linkPath, const Document& doc) {
    std::string data;
    if (doc.bom) data.append(kBom);
    const char* eol = doc.crlf ? "\r\n" : "\n";
    for (const Line& l : doc.lines) data.append(l.text).append(eol);

    std::string path = linkPath;
    struct stat existing {};
    if (::stat(linkPath.c_str(), &existing) == 0) {
        char resolved[PATH_MAX];
        if (::realpath(linkPath.c_str(), resolved)) path = resolved;
        if ((existing.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
    }

    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmp = folder + "." + base + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    struct stat st {};
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder (best effort).
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

// An edit of the file's lines: true when it changed them.
using Edit = std::function<bool(Document&)>;

// The edits gathered by the batches open on this thread, one entry per path: the
// outermost batch of a path owns it, the ones opened within it join it.
struct IniFile::Batch::State {
    std::string path;
    std::vector<Edit> edits;
};

namespace {

thread_local std::vector<IniFile::Batch::State*> t_batches;

IniFile::Batch::State* OpenBatch(const std::string& path) {
    for (IniFile::Batch::State* state : t_batches)
        if (state->path == path) return state;
    return nullptr;
}

// The file as this thread sees it: with the edits of an open batch applied. Null when it
// cannot be read.
std::shared_ptr<const Document> LoadCurrent(const std::string& path) {
    std::shared_ptr<const Document> doc = DocumentCache::Get().Load(path);
    const IniFile::Batch::State* batch = OpenBatch(path);
    if (!doc || !batch || batch->edits.empty()) return doc;
    auto edited = std::make_shared<Document>(*doc);
    for (const Edit& edit : batch->edits) edit(*edited);
    return edited;
}

// The value of the key, cut to the longest readable length; nothing when it is absent.
std::optional<std::string> Lookup(const std::string& path, std::string_view section,
                                  std::string_view key) {
    try {
        const std::shared_ptr<const Document> doc = LoadCurrent(path);
        if (!doc) return std::nullopt;
        const Line* l = FindKey(*doc, section, key);
        if (!l) return std::nullopt;
        return ValueOf(*l);
    } catch (...) {
        return std::nullopt;
    }
}

// Loads the file under the process's and the folder's write locks, applies the edits in
// order and, when any changed the lines, writes the file once. False when the file cannot
// be read or written, or anything throws.
bool ApplyEdits(const std::string& path, const std::vector<Edit>& edits) {
    try {
        const ForgetAroundWrite forget(path);
        std::lock_guard lock(g_writeMutex);
        FolderLock others(path);
        Document doc;
        if (!Load(path, doc)) return false;
        bool changed = false;
        for (const Edit& edit : edits) changed = edit(doc) || changed;
        return !changed || Store(path, doc);
    } catch (...) {
        return false;
    }
}

// True for the name of a temporary file Store makes for `base`: "." + base + "." and the
// six letters or digits mkstemp puts in place of "XXXXXX"; the base in any letter case, as
// the file is found whatever its case.
bool IsTemporaryOf(std::string_view name, std::string_view base) {
    constexpr size_t kRandom = 6;
    if (name.size() != base.size() + 2 + kRandom || name.front() != '.' ||
        name[base.size() + 1] != '.')
        return false;
    if (!EqualsNoCase(name.substr(1, base.size()), base)) return false;
    const std::string_view random = name.substr(base.size() + 2);
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Applies `edit` to the file at once, or gathers it in the batch open on this thread for
// the path (its Commit writes it).
bool EditFile(const std::string& path, Edit edit) {
    if (IniFile::Batch::State* batch = OpenBatch(path)) {
        batch->edits.push_back(std::move(edit));
        return true;
    }
    return ApplyEdits(path, {std::move(edit)});
}

}  // namespace

IniFile::Batch::Batch(const IniFile& file) {
    if (OpenBatch(file.Path())) return;  // joins the open one
    own_ = std::make_unique<State>();
    own_->path = file.Path();
    t_batches.push_back(own_.get());
}

IniFile::Batch::~Batch() {
    if (own_) std::erase(t_batches, own_.get());
}

bool IniFile::Batch::Commit() {
    if (!own_) return true;  // the batch it joined writes the edits
    std::vector<Edit> edits;
    edits.swap(own_->edits);
    return edits.empty() || ApplyEdits(own_->path, edits);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    auto value = Lookup(path_, section, key);
    return value ? std::move(*value) : std::string(def);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Lookup(path_, section, key).has_value();
}

std::map<std::string, std::string> IniFile::ReadSection(std::string_view section) const {
    std::map<std::string, std::string> values;
    try {
        const std::shared_ptr<const Document> doc = LoadCurrent(path_);
        if (!doc) return values;
        const Range r = FindSection(*doc, section);
        if (r.begin == std::string::npos) return values;
        for (size_t i = r.begin + 1; i < r.end; ++i) {
            const Line& l = doc->lines[i];
            if (l.kind != LineKind::Key) continue;
            // The first line of a key counts, as for a single read.
            values.emplace(AsciiLowerCopy(l.name), ValueOf(l));
        }
    } catch (...) {
        values.clear();
    }
    return values;
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    auto value = Lookup(path_, section, key);
    if (!value) return def;
    return ParseInteger(*value).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!ValidSection(section) || !ValidKey(key)) return false;
    size_t brk = value.find_first_of("\r\n");
    if (brk != std::string_view::npos) value = value.substr(0, brk);
    return EditFile(path_, [section = std::string(section), key = std::string(key),
                            value = std::string(value)](Document& doc) {
        const Range r = FindSection(doc, section);
        if (r.begin == std::string::npos) {
            if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty())
                doc.lines.push_back(ParseLine(""));
            doc.lines.push_back(ParseLine("[" + section + "]"));
            doc.lines.push_back(ParseLine(key + "=" + value));
            return true;
        }
        for (size_t i = r.begin + 1; i < r.end; ++i) {
            Line& l = doc.lines[i];
            if (l.kind == LineKind::Key && EqualsNoCase(l.name, key)) {
                Line written = ParseLine(l.name + "=" + value);
                if (written.text == l.text) return false;  // as it stands: nothing to write
                l = std::move(written);
                return true;
            }
        }
        size_t at = r.end;
        while (at > r.begin + 1 && Trim(doc.lines[at - 1].text).empty()) --at;
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at),
                         ParseLine(key + "=" + value));
        return true;
    });
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
    return DeleteKeys(section, {std::string(key)});
}

bool IniFile::DeleteKeys(std::string_view section, const std::vector<std::string>& keys) {
    std::vector<std::string> lowered;
    for (const std::string& key : keys) lowered.push_back(AsciiLowerCopy(key));
    std::sort(lowered.begin(), lowered.end());
    return EditFile(
        path_, [section = std::string(section), lowered = std::move(lowered)](Document& doc) {
            const Range r = FindSection(doc, section);
            if (r.begin == std::string::npos) return false;
            bool changed = false;
            for (size_t i = r.end; i-- > r.begin + 1;) {
                const Line& l = doc.lines[i];
                if (l.kind == LineKind::Key &&
                    std::binary_search(lowered.begin(), lowered.end(), AsciiLowerCopy(l.name))) {
                    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                }
            }
            return changed;
        });
}

std::optional<int32_t> IniFile::ParseInteger(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        std::string_view digits = t.substr(2);
        if (digits.size() > 8) return std::nullopt;
        uint32_t v = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    // from_chars takes a "-" but no "+": drop one "+" that stands before a digit.
    if (t.size() > 1 && t[0] == '+' && t[1] >= '0' && t[1] <= '9') t.remove_prefix(1);
    int32_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

size_t IniFile::RemoveLeftovers() const {
    try {
        // Under both write locks no write of this file is under way, here or in another
        // process: every temporary file of it is a leftover.
        std::lock_guard lock(g_writeMutex);
        FolderLock others(path_);
        std::string path = path_;
        char resolved[PATH_MAX];
        if (::realpath(path_.c_str(), resolved)) path = resolved;
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t removed = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (!IsTemporaryOf(name, base) || !entry.is_regular_file(ec)) continue;
            if (::unlink(entry.path().c_str()) == 0) ++removed;
        }
        return removed;
    } catch (...) {
        return 0;
    }
}

}  // namespace Kestrum::Platform
