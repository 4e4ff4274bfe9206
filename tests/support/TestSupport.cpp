/*
 * Sets up test environments: a mkdtemp folder that is the program folder until destruction and is
 * then removed, and a soft file-size limit with SIGXFSZ ignored; the destructors undo both.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/ProgramFolder.h"

namespace Kestrum::Test {

TempProgramFolder::TempProgramFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velquin-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer and returns null on failure.
    char* dir = ::mkdtemp(tmpl.data());
    if (!dir) throw std::runtime_error("mkdtemp failed");
    path_ = std::string(dir) + "/";
    Platform::SetProgramFolder(path_);
}

TempProgramFolder::~TempProgramFolder() {
    Platform::SetProgramFolder("");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempProgramFolder::Write(const std::string& name, const std::string& bytes) const {
    auto full = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TempProgramFolder::Read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes and the hard limit is kept, so the destructor can raise the
    // limit back.
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
}

}  // namespace Kestrum::Test
