#pragma once

namespace Kestrum::Test {

// How often this process has replaced a file by renaming another over it, flushed a file
// or folder to the disk, and opened a file (open or fopen), since it started. The test
// program's own rename, fsync, open and fopen count every call (from any thread) and pass
// it on to the C library.
struct FileCallCounts {
    long renames = 0;
    long fsyncs = 0;
    long opens = 0;
};
FileCallCounts FileCalls();

// The renames and fsyncs made since it was made.
class FileCallWatch {
public:
    long Renames() const { return FileCalls().renames - start_.renames; }
    long Fsyncs() const { return FileCalls().fsyncs - start_.fsyncs; }
    long Opens() const { return FileCalls().opens - start_.opens; }

private:
    FileCallCounts start_ = FileCalls();
};

}  // namespace Kestrum::Test
