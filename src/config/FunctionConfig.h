#pragma once

#include "platform/IniFile.h"

namespace Kestrum::Velquin::AppConfig {

// Section "Function": three switches that are read at start and never written. The
// accessor gives the switches themselves, readable and writable in memory. GUI thread
// only.
class FunctionConfig {
public:
    static constexpr const char* kSection = "Function";

    explicit FunctionConfig(const Platform::IniFile& ini);
    FunctionConfig(const FunctionConfig&) = delete;
    FunctionConfig& operator=(const FunctionConfig&) = delete;

    static FunctionConfig& Instance();

    // The protocol-URL login switch from the command line: in every edition but 5 it
    // becomes true when the first argument (argv[1]), in lower case, contains
    // "velquin:", and false otherwise; in edition 5 the file's value stays.
    void ApplyCommandLine(int argc, const char* const argv[], int editionCode);

    bool Fun_HelpBrowse = false;
    bool Fun_MultChat = false;
    bool Fun_WebLogin = false;
};

}  // namespace Kestrum::Velquin::AppConfig
