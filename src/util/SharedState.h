#pragma once
#include <string>

namespace Kestrum::Velquin {

// Two process-wide values that lower layers read and higher layers own: the edition
// code (kept by the general settings, read by the chat-HTML builder) and the chosen
// server URL (kept by the fastest-server detector, set also by the server settings'
// save and read by page builders). Both are safe to use from any thread.

int GetEditionCode();
void SetEditionCode(int code);

std::string GetChosenServerUrl();
void SetChosenServerUrl(std::string url);

}  // namespace Kestrum::Velquin
