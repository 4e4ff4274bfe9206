#pragma once
#include <string>

namespace Kestrum::Sim {

// Small blocking-socket helpers for the test peers that httplib cannot play (a raw
// capture server, a forward proxy). Loopback only.

// A listening socket on 127.0.0.1 with a free port; -1 on failure.
int ListenLoopback(int& port);
// A connection to host:port (host a name or an address); -1 on failure.
int ConnectTo(const std::string& host, int port);
// Writes every byte; false when the peer is gone.
bool WriteAll(int fd, const std::string& bytes);
// Reads until the end of an HTTP head ("\r\n\r\n"); the head goes to `head`, bytes read
// past it stay in `buffer`. False on end of stream, error or a head over 64 KiB.
bool ReadHead(int fd, std::string& buffer, std::string& head, int timeoutMs);
// Reads until `buffer` holds at least `size` bytes.
bool ReadAtLeast(int fd, std::string& buffer, size_t size, int timeoutMs);
// Copies bytes both ways until either side closes.
void Relay(int a, int b);
void CloseSocket(int fd);
// The value of a header in an HTTP head (name compared without regard to case); "".
std::string HeadValue(const std::string& head, const std::string& name);

}  // namespace Kestrum::Sim
