#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Platform {

// The folder of the running executable, with a trailing "/". Config.ini, log.log,
// Cache, Data/Chat, face and Files/Capture are found relative to it.
std::string ProgramFolder();

// Points the program folder elsewhere (tests use a temporary folder). An empty
// text goes back to the executable's own folder.
void SetProgramFolder(std::string folder);

// Resolves a name relative to the program folder. Stored settings and server texts name
// folders in any case and with either separator, so "\" and "/" both separate, and an
// existing entry whose name differs only in case is used ("data\chat" finds "Data/Chat").
// Parts that do not exist keep their spelling. An absolute name is resolved the same way
// from "/".
std::string ResolvePath(std::string_view relative);

// Resolves `name` against `base` (a folder) with the same case rule.
std::string ResolvePathIn(const std::string& base, std::string_view name);

// The program's own folder `relative` (resolved as ResolvePath does), made with its parents
// when it is missing, so a file can be written into it. Empty when it cannot be made (the
// reason in `error`).
std::string MakeProgramSubfolder(std::string_view relative, std::string* error = nullptr);

}  // namespace Kestrum::Platform
