#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/Favor.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/LibraryXml.h"
#include "knowledge/PersonFAQ.h"
#include "platform/Gbk.h"
#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::TempProgramFolder;

namespace {

// Reads `path` as a library of class L and writes it to `out`.
template <class L>
void Rewrite(const std::string& path, const std::string& out) {
    L library;
    library.RestoreFromFile(path);
    library.SaveToFile(out);
}

// A company FAQ document of `folders` folders of `entries` entries, each answer a little
// over `answerBytes` bytes of mixed text, headed by `declaration`.
std::string LargeLibrary(int folders, int entries, size_t answerBytes,
                         std::string_view declaration) {
    const std::string_view chunk =
        "您好，这是一条常用回复。The answer to a frequent question, with <b>markup</b> &amp; "
        "more. ";
    std::string answer;
    while (answer.size() < answerBytes) answer += chunk;
    std::string doc(declaration);
    doc += "<content><msg tp=\"816\" tm=\"9\" ver=\"60\">";
    for (int d = 1; d <= folders; ++d) {
        doc += "<dir na=\"目录" + std::to_string(d) + "\">";
        for (int f = 1; f <= entries; ++f) {
            const std::string id = std::to_string(d) + "-" + std::to_string(f);
            doc += "<faq id=\"" + id + "\" ft=\"问题 " + id + "\" oid=\"op1\">" + answer + "</faq>";
        }
        doc += "</dir>";
    }
    doc += "</msg></content>";
    return doc;
}

// Counts the blocks of memory that pugixml takes, raising `stop` as block `stopAt` is asked
// for; each call then goes on to the functions installed before, the program's own.
class ParseBlocks {
public:
    explicit ParseBlocks(Kestrum::Platform::StopSignal* stop = nullptr, size_t stopAt = 0)
        : stop_(stop),
          stopAt_(stopAt),
          allocate_(pugi::get_memory_allocation_function()),
          deallocate_(pugi::get_memory_deallocation_function()) {
        current_ = this;
        pugi::set_memory_management_functions(&Allocate, deallocate_);
    }
    ~ParseBlocks() {
        pugi::set_memory_management_functions(allocate_, deallocate_);
        current_ = nullptr;
    }
    ParseBlocks(const ParseBlocks&) = delete;
    ParseBlocks& operator=(const ParseBlocks&) = delete;

    size_t Taken() const { return taken_; }

private:
    static void* Allocate(size_t size) {
        ParseBlocks& self = *current_;
        if (++self.taken_ == self.stopAt_ && self.stop_) self.stop_->Request();
        return self.allocate_(size);
    }

    static inline ParseBlocks* current_ = nullptr;
    Kestrum::Platform::StopSignal* stop_;
    size_t stopAt_;
    size_t taken_ = 0;
    pugi::allocation_function allocate_;
    pugi::deallocation_function deallocate_;
};

}  // namespace

TEST(LibraryCache, AFileWrittenByTheConsoleIsWrittenAgainByteForByte) {
    TempProgramFolder folder;
    FAQ faq;
    faq.RestoreFromFile(VELQUIN_KNOWLEDGE_DATA "/faq.cache");
    faq.SaveToFile(folder.File("a.cache"));
    Rewrite<FAQ>(folder.File("a.cache"), folder.File("b.cache"));
    EXPECT_EQ(folder.Read("a.cache"), folder.Read("b.cache"));

    FAQ again;
    again.RestoreFromFile(folder.File("b.cache"));
    EXPECT_EQ(again.GetXml(), faq.GetXml());
    EXPECT_NE(faq.GetXml().find("售后 &amp; 退货"), std::string::npos);
}

// A library cache that cannot be written says which cache and why, never naming its
// temporary file, and keeps the old cache: the folder is a file, a folder stands where the
// temporary file goes, the disk is full (the temporary file's name leads to /dev/full).
TEST(LibraryCache, AFailedWriteNamesTheCacheAndTheReason) {
    TempProgramFolder folder;
    FAQ faq;
    faq.RestoreFromFile(VELQUIN_KNOWLEDGE_DATA "/faq.cache");
    const std::string temp = ".tmp" + std::to_string(::getpid());
    folder.Write("plain", "a file");
    folder.Write("old.cache", "old");
    folder.Write("full.cache", "old");
    std::filesystem::create_directory(folder.File("old.cache" + temp));
    std::filesystem::create_symlink("/dev/full", folder.File("full.cache" + temp));
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder.File("plain/faq.cache"), "Cannot create file \"%\": Not a directory."},
        {folder.File("old.cache"), "Cannot create file \"%\": Is a directory."},
        {folder.File("full.cache"), "Cannot write file \"%\": No space left on device."},
    };
    for (const auto& c : cases) {
        std::string expected = c.message;
        expected.replace(expected.find('%'), 1, c.path);
        try {
            faq.SaveToFile(c.path);
            ADD_FAILURE() << c.path << ": written";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    EXPECT_EQ(folder.Read("old.cache"), "old");
    EXPECT_EQ(folder.Read("full.cache"), "old");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.File("full.cache" + temp)))
        << "the temporary file stays";
}

TEST(LibraryCache, LoadChecksTheDocumentAndTheReader) {
    TempProgramFolder folder;
    folder.Write("ok.cache",
                 "<content><msg tp='848' tm='1' ver='2'><faq id='1' ft='t' "
                 "oid='o'>c</faq></msg></content>");
    folder.Write("html.cache", "<html><body>Service unavailable</body>");
    folder.Write("partial.cache",
                 "<content><msg tp='816' tm='1' ver='2'><faq id='1' "
                 "ft='t'>c</faq></msg></content>");
    folder.Write("empty.cache", "<content></content>");
    folder.Write("junk.cache", "<<\x01 garbage");

    EXPECT_EQ(LibraryCache::PeekType(folder.File("ok.cache")), 848);
    // No type, rather than an exception, where no document reads: a folder among them.
    for (const std::string& path : {folder.Path(), folder.File("missing.cache"),
                                    folder.File("empty.cache"), folder.File("junk.cache")})
        EXPECT_EQ(LibraryCache::PeekType(path), 0) << path;
    auto ok = LibraryCache::Load(folder.File("ok.cache"), PersonFAQ::kType);
    ASSERT_NE(dynamic_cast<PersonFAQ*>(ok.get()), nullptr);
    EXPECT_EQ(static_cast<PersonFAQ&>(*ok).ver, "2");

    for (const char* name :
         {"html.cache", "partial.cache", "empty.cache", "junk.cache", "missing.cache"}) {
        std::string error;
        EXPECT_EQ(LibraryCache::Load(folder.File(name), FAQ::kType, &error), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// The download's thread reads with its stop signal: once raised, the reading gives no
// library (and says why), so the thread's owner need not wait for a large file.
TEST(LibraryCache, ARaisedStopEndsTheReadingWithoutALibrary) {
    TempProgramFolder folder;
    folder.Write("ok.cache",
                 "<content><msg tp='816' tm='1' ver='2'><faq id='1' ft='t' "
                 "oid='o'>c</faq></msg></content>");
    Kestrum::Platform::StopSignal stop;
    std::string error;
    auto read = LibraryCache::Load(folder.File("ok.cache"), FAQ::kType, &error, &stop);
    ASSERT_NE(dynamic_cast<FAQ*>(read.get()), nullptr) << error;
    EXPECT_EQ(static_cast<FAQ&>(*read).ver, "2");

    stop.Request();
    EXPECT_EQ(LibraryCache::Load(folder.File("ok.cache"), FAQ::kType, &error, &stop), nullptr);
    EXPECT_EQ(error, LibraryCache::kStopped);

    // Within the walk over the folders, the stop counts between entries, and only while its
    // scope lasts on the reading thread.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(folder.Read("ok.cache").c_str()));
    const pugi::xml_node message = doc.document_element().first_child();
    {
        const LibraryXml::StopScope scope(&stop);
        FAQ stopped;
        EXPECT_THROW(stopped.RestoreElement(message), LibraryXml::ReadingStopped);
    }
    FAQ whole;
    whole.RestoreElement(message);
    ASSERT_EQ(whole.roots.size(), 1u);
    EXPECT_EQ(whole.roots[0]->items.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder.File("ok.cache"))) << "the file is left as it is";
}

// pugixml parses a document in one call. A stop raised within it ends the parse at the next
// block of nodes it takes, rather than after the whole text, and the reading gives no
// library: the stop comes here as a quarter of the parse's blocks were taken.
TEST(LibraryCache, AStopWithinTheParseEndsItAtTheNextBlockOfNodes) {
    TempProgramFolder folder;
    folder.Write("big.cache", LargeLibrary(150, 60, 400, ""));
    const std::string path = folder.File("big.cache");
    Kestrum::Platform::StopSignal stop;
    size_t whole = 0;
    {
        const ParseBlocks blocks;
        std::string error;
        auto read = LibraryCache::Load(path, FAQ::kType, &error, &stop);
        ASSERT_NE(dynamic_cast<FAQ*>(read.get()), nullptr) << error;
        ASSERT_EQ(static_cast<FAQ&>(*read).roots.size(), 1u);
        EXPECT_EQ(static_cast<FAQ&>(*read).roots[0]->subDirs.size(), 150u);
        whole = blocks.Taken();
    }
    ASSERT_GE(whole, 40u) << "the parse takes too few blocks to stop within it";
    const size_t stopAt = whole / 4;
    const ParseBlocks blocks(&stop, stopAt);
    std::string error;
    EXPECT_EQ(LibraryCache::Load(path, FAQ::kType, &error, &stop), nullptr);
    EXPECT_EQ(error, LibraryCache::kStopped);
    ASSERT_TRUE(stop.Requested());
    EXPECT_LE(blocks.Taken() - stopAt, 1u)
        << "blocks the parse took after the stop; the whole parse takes " << whole;
}

// The conversion of a GBK document is stoppable too: with the reading's stop raised it
// converts at most one piece (64 rounds of its 4-KB buffer) of a file of megabytes, an
// unraised stop changes nothing, and a stopped reading of such a file gives no library.
TEST(LibraryCache, AStopEndsTheConversionOfAGbkFileWithinAPiece) {
    TempProgramFolder folder;
    const std::string gbk = Kestrum::Platform::Utf8ToGbk(
        LargeLibrary(100, 60, 400, "<?xml version=\"1.0\" encoding=\"GBK\"?>"));
    ASSERT_GT(gbk.size(), size_t{1} << 20);
    const std::string whole = Kestrum::Platform::GbkToUtf8(gbk);
    Kestrum::Platform::StopSignal stop;
    EXPECT_EQ(Kestrum::Platform::GbkToUtf8(gbk, &stop), whole);
    stop.Request();
    EXPECT_LE(Kestrum::Platform::GbkToUtf8(gbk, &stop).size(), size_t{64 * 4096})
        << "of " << whole.size() << " bytes";
    folder.Write("gbk.cache", gbk);
    std::string error;
    EXPECT_EQ(LibraryCache::Load(folder.File("gbk.cache"), FAQ::kType, &error, &stop), nullptr);
    EXPECT_EQ(error, LibraryCache::kStopped);
}

TEST(LibraryCache, PathsStayInsideTheCacheFolder) {
    TempProgramFolder folder;
    const std::string cache = LibraryCache::Folder();
    EXPECT_EQ(LibraryCache::Path(0, "co:1", "op"), cache + "co_1faq.cache");
    EXPECT_EQ(LibraryCache::Path(1, "co:1", "op"), cache + "co_1cannedUrl.cache");
    EXPECT_EQ(LibraryCache::Path(2, "co:1", "op"), cache + "co_1favor.cache");
    EXPECT_EQ(LibraryCache::Path(5, "co:1", "op"), cache + "op-co_1PersonFAQ.cache");
    EXPECT_EQ(LibraryCache::Path(3, "co", "op"), "");
    EXPECT_EQ(LibraryCache::Path(5, "co", "../../x"), "");
    EXPECT_EQ(LibraryCache::Path(0, "../co", "op"), cache + ".._cofaq.cache");

    EXPECT_TRUE(LibraryCache::IsInside(cache + "x.cache"));
    EXPECT_FALSE(LibraryCache::IsInside(cache + "../x.cache"));
    EXPECT_FALSE(LibraryCache::IsInside(cache + "sub/x.cache"));
    EXPECT_FALSE(LibraryCache::IsInside(folder.File("x.cache")));
    EXPECT_FALSE(LibraryCache::IsInside(""));
}

// A cache write cut short leaves "<cache>.tmp<pid>"; at the next start it goes when its
// writer runs no more (or is this process), and nothing else in the folder is touched.
TEST(LibraryCache, LeftoversOfInterruptedWritesAreRemovedAndNothingElse) {
    TempProgramFolder folder;
    ASSERT_TRUE(LibraryCache::MakeFolder());
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);
    const std::string self = std::to_string(::getpid());
    const std::string running = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"c1faq.cache.tmp" + gone, true},
        {"7-c1PersonFAQ.cache.tmp" + self, true},
        {"c1subject.xml.tmp" + gone, true},
        {"c1favor.cache.tmp" + running, false},  // its writer may be at it now
        {"c1faq.cache", false},
        {"c1faq.cache.tmp", false},
        {"c1faq.cache.tmp12ab", false},
        {"notes.txt.tmp" + gone, false},
        {"c1faq.cache.part" + gone + "-1", false},
    };
    for (const Case& c : cases) folder.Write("Cache/" + c.name, "partial");
    EXPECT_EQ(LibraryCache::RemoveLeftovers(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(folder.File("Cache/" + c.name)), !c.removed);
    }
}
