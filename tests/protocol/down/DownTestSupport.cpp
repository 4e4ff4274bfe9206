/*
 * Helpers shared by the down-protocol tests: a capture of the process-wide log, fixture loading,
 * parsing of one message element, and collecting a batch from a reply. LogCapture::Path makes a
 * temporary folder once, sets it as the program folder around one Debug call to the log, clears it
 * again, and names log.log in that folder. The environment below calls Path before any test and
 * removes the folder at the end. A LogCapture remembers the file size at construction; Text and
 * Count look only at the bytes after it.
 */
#include "DownTestSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ProgramFolder.h"
#include "protocol/down/ServerXml.h"
#include "util/Loger.h"

namespace Kestrum::Test {
namespace {

// A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opens the process-wide log in a folder of its own before any test runs, and removes the
// folder when the program ends.
class LogEnvironment : public ::testing::Environment {
public:
    void SetUp() override { LogCapture::Path(); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(LogCapture::Path()).parent_path(), ec);
    }
};

// Registered during static initialization; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kLogEnvironment =
    ::testing::AddGlobalTestEnvironment(new LogEnvironment);

}  // namespace

const std::string& LogCapture::Path() {
    static const std::string path = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velquin-down-log-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it needs the string's own buffer.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        const std::string folder = tmpl + "/";
        Platform::SetProgramFolder(folder);
        Velquin::Log().Debug("LogCapture", "the test program's log");
        Platform::SetProgramFolder("");
        return folder + "log.log";
    }();
    return path;
}

LogCapture::LogCapture() {
    std::error_code ec;
    start_ = std::filesystem::file_size(Path(), ec);
    // A log not yet on disk counts from zero.
    if (ec) start_ = 0;
}

std::string LogCapture::Text() const {
    std::string all = ReadFile(Path());
    // A log shorter than at construction was started anew at its size limit since: all it
    // holds now was written since.
    if (all.size() < start_) return all;
    return all.substr(start_);
}

int LogCapture::Count(std::string_view needle) const {
    const std::string text = Text();
    int count = 0;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        // Lines end in \r\n, and a last line without it still counts. For a, then \r\n, then b,
        // the pieces are a and b, and lineStart then moves past the end.
        size_t end = text.find("\r\n", lineStart);
        if (end == std::string::npos) end = text.size();
        if (std::string_view(text).substr(lineStart, end - lineStart).find(needle) !=
            std::string_view::npos)
            ++count;
        lineStart = end + 2;
    }
    return count;
}

std::string Fixture(const std::string& name) {
    const auto dir = std::filesystem::path(VELQUIN_TEST_DATA_DIR) / "protocol";
    const std::string bytes = ReadFile((dir / name).string());
    if (bytes.empty()) ADD_FAILURE() << "fixture " << name << " is missing or empty";
    return bytes;
}

void ParseInto(Velquin::LMDownMessage& message, std::string_view elementXml) {
    // Wrapping in <r> gives one root, whose first child is the element itself.
    const std::string text = "<r>" + std::string(elementXml) + "</r>";
    pugi::xml_document doc;
    if (auto error = Velquin::ServerXml::Load(doc, text, pugi::encoding_utf8))
        throw std::runtime_error("test XML does not load: " + *error);
    message.RestoreElement(doc.document_element().first_child());
}

std::unique_ptr<Velquin::DownBatchCollector> CollectBatch(std::string reply) {
    auto batch = std::make_unique<Velquin::DownBatchCollector>("http://srv");
    batch->Collect(reply);
    return batch;
}

std::vector<int32_t> DeliveredCodes(const Velquin::DownBatchCollector& batch) {
    std::vector<int32_t> codes;
    for (const auto& item : batch.items) codes.push_back(item.message->GetTp());
    return codes;
}

}  // namespace Kestrum::Test
