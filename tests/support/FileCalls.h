#pragma once

namespace Kestrum::Test {

// How often this process has replaced a file by renaming another over it, and flushed a
// file or folder to the disk, since it started. The test program's own rename and fsync
// count every call (from any thread) and pass it on to the C library.
struct FileCallCounts {
    long renames = 0;
    long fsyncs = 0;
};
FileCallCounts FileCalls();

// The renames and fsyncs made since it was made.
class FileCallWatch {
public:
    long Renames() const { return FileCalls().renames - start_.renames; }
    long Fsyncs() const { return FileCalls().fsyncs - start_.fsyncs; }

private:
    FileCallCounts start_ = FileCalls();
};

}  // namespace Kestrum::Test
