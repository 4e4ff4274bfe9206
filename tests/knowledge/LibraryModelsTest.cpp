/*
 * Tests the library models FAQ, PersonFAQ, CannedUrl, Favor and FUF. Restore reads a document into
 * folders and entries. GetXml writes the header, the msg element and a closing content tag, and
 * GetItemsXml writes the items alone. The cases cover escaping, how readers skip or stop, the
 * depth limit, empty versions, registration with DownMessageFactory and a large library. The last
 * test checks that the one-pass Restore, a read from the pugixml tree through RestoreElement, and
 * a read from a FlatBatch element all give the same library.
 */
#include <gtest/gtest.h>

#include <string>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/KnowledgeMessages.h"
#include "knowledge/LibraryXml.h"
#include "knowledge/PersonFAQ.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/DownElement.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/FlatBatch.h"
#include "protocol/down/ServerXml.h"

using namespace Kestrum::Velquin;

namespace {

// Every document written by GetXml starts with this header and ends with "</content>", so expected
// outputs are built as kHeader + msg + "</content>".
const std::string kHeader(LibraryXml::kHeader);

// A library document around one message element.
std::string Doc(const std::string& msg) {
    return "<content>" + msg + "</content>";
}

template <class L>
std::string RoundTrip(const std::string& msg) {
    L library;
    library.Restore(Doc(msg));
    return library.GetXml();
}

}  // namespace

// The writer normalizes the form: a blank before each '>' and a blank after "ver=". Entities in
// values and text come out still escaped.
TEST(LibraryModels, FaqWritesTheDocumentOfItsFoldersAndEntries) {
    EXPECT_EQ(RoundTrip<FAQ>("<msg tp='816' tm='5' ver='3'><faq id='1' ft='a&amp;b' "
                             "oid='9'>x &lt; y</faq><dir na='D'><faq id='2' ft='t' "
                             "oid='9'>z</faq></dir></msg>"),
              kHeader +
                  "<msg tp='816' tm='5' ver= '3' ><faq id='1' ft='a&amp;b' oid='9' >x &lt; "
                  "y</faq><dir na='D' ><faq id='2' ft='t' oid='9' >z</faq></dir></msg></content>");
}

// New libraries write tm 0 and an empty ver. When ver is read empty, FAQ and PersonFAQ write it
// back as '-1', while CannedUrl keeps it empty. A negative tm is kept as read.
TEST(LibraryModels, EmptyLibrariesAndVersions) {
    struct Case {
        std::string name;
        std::string got;
        std::string want;
    };
    FAQ empty;
    PersonFAQ person;
    const Case cases[] = {
        {"new FAQ", empty.GetXml(), kHeader + "<msg tp='816' tm='0' ver= '' ></msg></content>"},
        {"new personal FAQ", person.GetXml(),
         kHeader + "<msg tp='848' tm='0' ver= '' ></msg></content>"},
        {"FAQ, empty ver", RoundTrip<FAQ>("<msg tp='816' tm='-7' ver=''/>"),
         kHeader + "<msg tp='816' tm='-7' ver= '-1' ></msg></content>"},
        {"personal FAQ, empty ver", RoundTrip<PersonFAQ>("<msg tp='848' tm='1' ver=''/>"),
         kHeader + "<msg tp='848' tm='1' ver= '-1' ></msg></content>"},
        {"links, empty ver", RoundTrip<CannedUrl>("<msg tp='827' tm='1' ver=''/>"),
         kHeader + "<msg tp='827' tm='1' ver= '' ></msg></content>"},
        {"links",
         RoundTrip<CannedUrl>("<msg tp='827' tm='2' ver='4'><url id='1' na='N' "
                              "oid='3'>http://a/?x=1&amp;y=2</url></msg>"),
         kHeader + "<msg tp='827' tm='2' ver= '4' ><url id='1' na='N' oid='3' "
                   ">http://a/?x=1&amp;y=2</url></msg></content>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// A sub-folder with an empty name writes no dir element, so its entry appears directly after A's
// own entry. Reading the result back gives A with two entries and no sub-folder.
TEST(LibraryModels, UnnamedSubFolderIsInlinedAndItsEntriesMoveToTheParent) {
    FAQ faq;
    faq.Restore(
        Doc("<msg tp='816' tm='1' ver='1'><dir na='A'><faq id='1' ft='t' oid='o'>c</faq>"
            "</dir></msg>"));
    FAQ::FAQDirItem* a = faq.roots[0]->subDirs[0].get();
    FAQ::AddEntry(*FAQ::AddFolder(*a, ""))->ft = "inner";
    const std::string items = faq.GetItemsXml();
    EXPECT_EQ(items,
              "<dir na='A' ><faq id='1' ft='t' oid='o' >c</faq><faq id='' ft='inner' oid='' "
              "></faq></dir>");

    FAQ again;
    again.Restore(faq.GetXml());
    ASSERT_EQ(again.roots[0]->subDirs.size(), 1u);
    EXPECT_EQ(again.roots[0]->subDirs[0]->items.size(), 2u);
    EXPECT_TRUE(again.roots[0]->subDirs[0]->subDirs.empty());
    EXPECT_EQ(again.GetItemsXml(), items);
}

// In attribute values, ', <, >, " and & are escaped. In text, <, & and a carriage return (as
// &#13;) are escaped, while ' and a line feed are left as they are. The read-back restores the
// injected id exactly.
TEST(LibraryModels, EveryValueIsEscaped) {
    FAQ faq;
    faq.ver = "v'1";
    FAQ::FAQItem* e = FAQ::AddEntry(*FAQ::AddFolder(*faq.AddRootFolder(), "<d>"));
    e->id = "1'><faq id='2";
    e->ft = "\"t\"";
    e->oid = "a&b";
    e->content = "1 < 2 & 'q'\r\n";
    const std::string xml = faq.GetXml();
    EXPECT_EQ(xml, kHeader +
                       "<msg tp='816' tm='0' ver= 'v&apos;1' ><dir na='&lt;d&gt;' ><faq "
                       "id='1&apos;&gt;&lt;faq id=&apos;2' ft='&quot;t&quot;' oid='a&amp;b' >1 "
                       "&lt; 2 &amp; 'q'&#13;\n</faq></dir></msg></content>");
    FAQ again;
    again.Restore(xml);
    EXPECT_EQ(again.GetXml(), xml);
    EXPECT_EQ(again.roots[0]->subDirs[0]->items[0]->id, e->id);
}

// The reader skips elements with another name (Faq in upper case) and comments. At the entry
// without oid it throws DownParseError, keeping the entry read before it and never reaching the
// one after.
TEST(LibraryModels, ReadersSkipOtherNamesAndStopAtAMissingAttribute) {
    FAQ faq;
    EXPECT_THROW(faq.Restore(Doc("<msg tp='816' tm='1' ver='2'><Faq id='0' ft='x' oid='1'>s</Faq>"
                                 "<!-- note --><faq id='1' ft='a' oid='1'>kept</faq>"
                                 "<faq id='2' ft='b'>lost</faq><faq id='3' ft='c' "
                                 "oid='1'>never</faq></msg>")),
                 DownParseError);
    EXPECT_EQ(faq.GetItemsXml(), "<faq id='1' ft='a' oid='1' >kept</faq>");

    // A CannedUrl folder without na throws before anything is kept.
    CannedUrl links;
    EXPECT_THROW(links.Restore(Doc("<msg tp='827' tm='1' ver='2'><dir><url id='1' na='a' "
                                   "oid='1'>u</url></dir></msg>")),
                 DownParseError);
    EXPECT_EQ(links.GetItemsXml(), "");
}

// 400 nested folders are cut so that only kMaxDepth folder levels remain below the root. depth
// counts the steps through first sub-folders starting at roots[0]. The cut tree then reads and
// writes back unchanged.
TEST(LibraryModels, DeepNestingIsCutAtTheDepthLimit) {
    std::string msg = "<msg tp='816' tm='1' ver='1'>";
    const int levels = 400;
    for (int i = 0; i < levels; ++i) msg += "<dir na='d'>";
    msg += "<faq id='1' ft='t' oid='o'>deep</faq>";
    for (int i = 0; i < levels; ++i) msg += "</dir>";
    msg += "</msg>";
    FAQ faq;
    faq.Restore(Doc(msg));
    int depth = 0;
    for (const FAQ::FAQDirItem* d = faq.roots[0].get(); !d->subDirs.empty();
         d = d->subDirs[0].get())
        ++depth;
    EXPECT_EQ(depth, LibraryXml::kMaxDepth);
    FAQ again;
    again.Restore(faq.GetXml());
    EXPECT_EQ(again.GetXml(), faq.GetXml());
}

// Unlike FAQ, Favor keeps a folder with an empty name as its own element. It skips <other/>,
// writes no ver, and decodes names on reading ("A's"). The tag of the favourite node is expected
// to have kind 1.
TEST(LibraryModels, FavouritesKeepEmptyFolderNamesAndTheirUrlAttribute) {
    Favor favor;
    favor.Restore(
        Doc("<msg tp='834' tm='3'><dir na=''><favor id='1' na='A&apos;s' "
            "url='http://x/?a=1&amp;b=2' oid='7'/></dir><other/><dir "
            "na='E'></dir></msg>"));
    EXPECT_EQ(favor.GetXml(), kHeader +
                                  "<msg tp='834' tm='3' ><dir na='' ><favor id='1' "
                                  "na='A&apos;s' url='http://x/?a=1&amp;b=2' oid='7' "
                                  "></favor></dir><dir na='E' ></dir></msg></content>");
    const auto& top = favor.GetRoot()->GetChildren();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->GetChildren()[0]->GetName(), "A's");
    EXPECT_EQ(Favor::TagOf(top[0]->GetChildren()[0].get())->kind, 1);

    // RemoveNode takes a node with its subtree, and refuses the root.
    EXPECT_TRUE(favor.RemoveNode(top[0].get()));
    EXPECT_EQ(favor.GetItemsXml(), "<dir na='E' ></dir>");
    EXPECT_FALSE(favor.RemoveNode(favor.GetRoot()));
}

// The FUF reader takes the second entry although its element is named x, and GetXml writes only
// the entries, without header or msg.
TEST(LibraryModels, SharedFilesListAndAssign) {
    FUF fuf;
    fuf.Restore(
        Doc("<msg tp='847' tm='1'><fuf fid='1' fna='a.doc' fsz='10' oid='7'/>"
            "<x fid='2' fna=\"b'.txt\" fsz='0' oid='7'/></msg>"));
    EXPECT_EQ(fuf.GetXml(),
              "<fuf fid='1' fna='a.doc' fsz='10' oid='7' ></fuf><fuf fid='2' fna='b&apos;.txt' "
              "fsz='0' oid='7' ></fuf>");

    FUF copy;
    // Assign copies the other list; with nullptr it leaves the copy as it was.
    copy.Assign(&fuf);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.GetXml(), fuf.GetXml());
    EXPECT_EQ(*copy.List().Item(1), *fuf.List().Item(1));
    EXPECT_TRUE(copy.List().Remove(copy.List().Item(0)));
    // Delete with an index past the end removes nothing, so one entry stays.
    copy.List().Delete(5);
    EXPECT_EQ(copy.List().Count(), 1u);

    FUF bad;
    // A non-numeric fsz throws, keeping the entry read before it.
    EXPECT_THROW(bad.Restore(Doc("<msg tp='847' tm='1'><fuf fid='1' fna='a' fsz='1' oid='7'/>"
                                 "<fuf fid='2' fna='b' fsz='12kb' oid='7'/></msg>")),
                 DownParseError);
    EXPECT_EQ(bad.List().Count(), 1u);
}

TEST(LibraryModels, RegisteredWithTheMessageFactory) {
    // Registering a second time does no harm; each tp value then creates the model checked below.
    RegisterKnowledgeMessages();
    RegisterKnowledgeMessages();
    EXPECT_NE(dynamic_cast<FAQ*>(DownMessageFactory::Create(816).get()), nullptr);
    EXPECT_NE(dynamic_cast<CannedUrl*>(DownMessageFactory::Create(827).get()), nullptr);
    EXPECT_NE(dynamic_cast<Favor*>(DownMessageFactory::Create(834).get()), nullptr);
    EXPECT_NE(dynamic_cast<FUF*>(DownMessageFactory::Create(847).get()), nullptr);
    EXPECT_NE(dynamic_cast<PersonFAQ*>(DownMessageFactory::Create(848).get()), nullptr);
}

// 100000 entries in one folder are all read and written back identically.
TEST(LibraryModels, ALargeLibraryReadsAndWritesBack) {
    std::string msg = "<msg tp='816' tm='1' ver='1'><dir na='big'>";
    for (int i = 0; i < 100000; ++i)
        msg += "<faq id='" + std::to_string(i) + "' ft='t' oid='o'>answer &amp; more</faq>";
    msg += "</dir></msg>";
    FAQ faq;
    faq.Restore(Doc(msg));
    EXPECT_EQ(faq.roots[0]->subDirs[0]->items.size(), 100000u);
    FAQ again;
    again.Restore(faq.GetXml());
    EXPECT_EQ(again.GetXml(), faq.GetXml());
}

namespace {

// The library read from the tree of the parser, as a cache file is read.
template <class L>
std::string ReadByTree(const std::string& text) {
    // Prepare gives the text and its encoding for Load. A load error is returned in place of the
    // XML, so the comparison in the test fails and shows the error.
    const ServerXml::Text prepared = ServerXml::Prepare(text);
    pugi::xml_document doc;
    if (auto error = ServerXml::Load(doc, prepared.text, prepared.encoding)) return *error;
    L library;
    // The first child of the document element is the msg element that RestoreElement expects.
    library.RestoreElement(doc.document_element().first_child());
    return library.GetXml();
}

// The library read from the element of the batch reader.
template <class L>
std::string ReadFromBatch(const std::string& msg) {
    const std::string batch = "<content>" + msg + "</content>";
    FlatBatch flat;
    // Anything other than exactly one read element gives "not read", which the test expects for
    // batches its reader leaves to the parser.
    if (!flat.Read(batch) || flat.Elements().size() != 1) return "not read";
    const FlatElement& element = flat.Elements().front();
    L library;
    // DownElement pairs the batch element with its attributes, as RestoreElement takes them.
    library.RestoreElement(DownElement(element, flat.Attributes(element)));
    return library.GetXml();
}

}  // namespace

// Documents in the console's own form are read in one pass; whatever the form, the library
// is what the parser's tree gives, and so is the one read from a batch's element.
TEST(LibraryModels, OnePassReadAgreesWithTheTree) {
    // A folder of many entries with a sub-folder between them, whose texts hold from none
    // to a dozen references: entries are made in groups, and a text keeps only the first
    // few references it meets.
    const std::string manyEntries = [] {
        std::string msg = "<msg tp='816' tm='1' ver='1'><dir na='many'>";
        const auto entry = [&](int i) {
            msg += "<faq id='" + std::to_string(i) + "' ft='t" + std::to_string(i) + "' oid='o'>";
            // Entry i gets i % 13 references, between 0 and 12, alternating between a character
            // reference and an escaped '<'.
            for (int r = 0; r < i % 13; ++r) msg += r % 2 ? "x&lt;" : "&#20320;y";
            msg += "</faq>";
        };
        for (int i = 0; i < 70; ++i) entry(i);
        // The sub-folder lies between the entries 0 to 69 and 70 to 74, so the reader has to
        // return to the parent folder after it.
        msg += "<dir na='sub'><faq id='s' ft='s' oid='o'>&amp;</faq></dir>";
        for (int i = 70; i < 75; ++i) entry(i);
        return msg + "</dir></msg>";
    }();
    const std::string cases[] = {
        manyEntries,
        "<msg tp='816' tm='7' ver= '3' ><dir na='A' ><faq id='1' ft='t' oid='o' >c</faq>"
        "</dir><faq id='2' ft='u' oid='p' >d</faq></msg>",
        // references in values and text, "&nbsp;" and character references
        "<msg tp='816' tm='7' ver='v&apos;1'><faq id='1&amp;2' ft='&quot;t&quot; &#20320;' "
        "oid='&lt;o&gt;'>1 &lt; 2 &amp; 'q'&#13;&#10;&nbsp;&#x4f60;</faq></msg>",
        // double quotes, other attribute order, extra attributes, blanks around "="
        "<msg ver=\"9\" tm=\"1\" tp=\"816\" x='y'><faq oid = \"o\" ft=\"t\" id=\"1\" z='1'>c"
        "</faq></msg>",
        // white-space-only and empty content, self-closing entries and folders, deep folders
        "<msg tp='816' tm='1' ver=''><faq id='1' ft='t' oid='o'>   \n </faq><faq id='2' "
        "ft='t' oid='o'/><dir na='e'/><dir na='a'><dir na='b'><dir na=''><faq id='3' ft='' "
        "oid=''>  x  </faq></dir></dir></dir></msg>",
        // left to the parser: comments, other elements, markup inside an entry, CDATA
        "<msg tp='816' tm='1' ver='1'><!-- c --><faq id='1' ft='t' oid='o'>a<b>b</b>c</faq>"
        "<Faq id='2' ft='t' oid='o'>s</Faq><faq id='3' ft='t' oid='o'><![CDATA[<x>]]></faq>"
        "</msg>",
        // left to the parser: a tab in a value, a carriage return in text
        "<msg tp='816' tm='1' ver='1'><faq id='1' ft='a\tb' oid='o'>x\r\ny</faq></msg>",
        // left to the parser: an entry without its title (the read stops there)
        "<msg tp='816' tm='1' ver='1'><faq id='1' ft='t' oid='o'>k</faq><faq id='2' oid='o'>"
        "lost</faq></msg>",
    };
    // If the tree read throws, Restore must throw too, and the batch read is not tried. Otherwise
    // the one-pass read must equal the tree read.
    for (const std::string& msg : cases) {
        const std::string document = kHeader + msg + "</content>";
        std::string byTree;
        bool treeThrew = false;
        try {
            byTree = ReadByTree<FAQ>(document);
        } catch (const DownParseError&) {
            treeThrew = true;
        }
        FAQ read;
        if (treeThrew) {
            EXPECT_THROW(read.Restore(document), DownParseError) << msg;
            continue;
        }
        read.Restore(document);
        EXPECT_EQ(read.GetXml(), byTree) << msg;
        // A batch declares no "&nbsp;" (those go to the parser's repair instead), and its
        // reader leaves comments and CDATA to the parser.
        const std::string fromBatch = ReadFromBatch<FAQ>(msg);
        // Cases with "&nbsp;" or with "<!" (comments and CDATA) must not be read by the batch
        // reader. All other cases must match the tree read.
        if (msg.find("&nbsp;") == std::string::npos && msg.find("<!") == std::string::npos) {
            EXPECT_EQ(fromBatch, byTree) << msg;
        } else {
            EXPECT_EQ(fromBatch, "not read") << msg;
        }
    }
    // Canned links name their entries and titles differently.
    const std::string links =
        "<msg tp='827' tm='2' ver='5'><dir na='d'><url id='1' na='n &amp; m' oid='o'>"
        "http://a/?b=1&amp;c=2</url></dir></msg>";
    // Links use url entries and na titles; GetTm returns the tm that was read.
    CannedUrl read;
    read.Restore(kHeader + links + "</content>");
    EXPECT_EQ(read.GetXml(), ReadByTree<CannedUrl>(kHeader + links + "</content>"));
    EXPECT_EQ(read.GetTm(), 2);
    EXPECT_EQ(ReadFromBatch<CannedUrl>(links), read.GetXml());
}
