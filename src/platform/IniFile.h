#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Platform {

// One INI file, read and written key by key: every write goes to the file at once, so two
// objects on the same path always agree. Reads keep the parsed file (one for the process
// per path) while the file stays the same one, of the same size and change times: many
// keys cost one reading of the file, and a change by another writer (which replaces the
// file, or rewrites it with new times) is read at the next call. A Batch gathers many
// writes into one writing of the file.
//
// File format and reading rules:
// - "[name]" starts a section; the name is the text between "[" and the last "]",
//   blanks around it dropped; text after the "]" is ignored. A line that begins with
//   "[" but has no "]" is not a header: it is kept as it is and matches nothing.
// - "key=value": the key is the text before the first "=", the value the text after
//   it, both with blanks and tabs around them dropped. A line without "=", with an
//   empty key, a line beginning with ";" and any line before the first section are
//   kept as they are and never match a key.
// - Section and key names compare without regard to ASCII letter case. The first
//   section of a name is the one read and written, and within it the first key.
// - Line ends may be CR LF or LF. A UTF-8 byte order mark is skipped.
// - The file is UTF-8; a file that is not valid UTF-8 as a whole is read as GBK.
//
// Writing rules:
// - A write rewrites the whole file as UTF-8 (keeping a byte order mark and the CR LF
//   line ends when the file had them) through a temporary file in the same folder
//   that is then renamed over the old one, so a failed write leaves the old file as
//   it was. Every line the writer did not change stays as it was, in its order, also
//   in sections and keys no reader knows.
// - A new key goes after the last non-blank line of its section; a new section goes
//   at the end of the file, after an empty line.
// - A value is one line: a value is cut at its first CR or LF.
// - Writes fail (return false, never throw) when the folder or the file cannot be
//   written, or when a section name holds "]" or a line break, or a key is empty,
//   holds "=" or a line break, or begins with "[" or ";", or either has blanks around it.
class IniFile {
public:
    // Longest text a read returns, in characters (code points); longer values are cut.
    static constexpr size_t kMaxValueLength = 2047;

    // Gathers the writes and deletions this thread makes through any IniFile on the same
    // path while it is open, and writes them on Commit: the file is loaded, every gathered
    // change applied in order and, when any changed it, the file is written once (one
    // temporary file renamed over the old one), so the file holds all of them or, after a
    // failure or a crash, none. Reads on this thread see the gathered changes; other
    // threads and processes see the file. A write gathered returns true unless its names
    // are invalid; Commit tells whether the file was written. A batch opened while one on
    // the same path is open on this thread joins it: its Commit writes nothing and returns
    // true, the outer one writes everything. Changes not committed when the owning batch
    // ends are dropped.
    class Batch {
    public:
        explicit Batch(const IniFile& file);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Writes the changes gathered so far; true also when there were none (or none
        // changed the file). The batch stays open for further changes.
        bool Commit();

        struct State;

    private:
        std::unique_ptr<State> own_;  // null when it joined an open batch
    };

    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    // The value of the key, or `def` when the file, the section or the key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // The value as a number (ParseInteger); `def` when it is missing or no number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // ReadInteger with 1 or 0 as the default; any number but 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // True when the key is present in the section.
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Every key of the section with its value as ReadString gives it, from one reading of
    // the file (a list of many keys is read at once, not the file once per key); the
    // keys in lower case. Empty when the file or the section is missing.
    std::map<std::string, std::string> ReadSection(std::string_view section) const;

    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Decimal digits.
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // "1" or "0".
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    // Removes every line of the key in the section; true when the file is as asked
    // afterwards (also when the key or the file was not there).
    bool DeleteKey(std::string_view section, std::string_view key);
    // DeleteKey for several keys, in one writing of the file.
    bool DeleteKeys(std::string_view section, const std::vector<std::string>& keys);

    // A decimal number with an optional sign, or "0x"/"0X" followed by at most eight
    // hexadecimal digits (taken as the 32-bit pattern, so 0xFFFFFFFF is -1). Blanks
    // around the number are allowed; anything else, an empty text, "0x" alone and a
    // decimal number outside the signed 32-bit range give nothing.
    static std::optional<int32_t> ParseInteger(std::string_view text);

    // Removes the temporary files that writes of this file interrupted by a crash or a
    // kill left beside it (".<name>.XXXXXX", the name in any letter case) and nothing else;
    // a write under way in another process is waited for. Returns how many went.
    size_t RemoveLeftovers() const;

private:
    std::string path_;
};

}  // namespace Kestrum::Platform
