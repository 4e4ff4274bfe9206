#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/Favor.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/LibraryXml.h"
#include "knowledge/PersonFAQ.h"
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
