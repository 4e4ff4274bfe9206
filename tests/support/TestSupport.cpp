#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ProgramFolder.h"

namespace Kestrum::Test {

TempProgramFolder::TempProgramFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velquin-test-XXXXXX").string();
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

}  // namespace Kestrum::Test
