// The record replies read by the fast reader give what the full parser's tree gives.
#include <gtest/gtest.h>

#include "crm/CrmTestSupport.h"
#include "crm/GetChatDetailResult.h"
#include "crm/ListChatDescResult.h"
#include "crm/RecordReply.h"
#include "crm/Subject.h"
#include "protocol/down/FlatBatch.h"

namespace Kestrum::Velquin {
namespace {

// Reads one reply two ways, with the one-pass RestoreRecordReply and with the result's own
// Restore, then requires the same tp, tm and type-specific fields from both. plainForm is the
// answer FlatBatch::Read must give for the reply, so each case also records whether the flat
// reader accepts it.
template <class Result>
void ExpectSameBothWays(const std::string& reply, bool plainForm) {
    FlatBatch flat;
    // Streaming the reply into the failure message shows which case failed when several cases
    // share one line of failures.
    EXPECT_EQ(flat.Read(reply), plainForm) << reply;
    Result fast;
    Result tree;
    RestoreRecordReply(fast, reply);
    tree.Restore(reply);
    EXPECT_EQ(fast.GetTp(), tree.GetTp());
    EXPECT_EQ(fast.GetTm(), tree.GetTm());
    // if constexpr picks the fields to compare by result type; a type not named here is checked on
    // tp and tm only.
    if constexpr (std::is_same_v<Result, GetChatDetailResult>) {
        EXPECT_EQ(fast.Chat, tree.Chat);
    }
    if constexpr (std::is_same_v<Result, ListChatDescResult>) {
        EXPECT_EQ(fast.Chats, tree.Chats);
        EXPECT_EQ(fast.Total, tree.Total);
        EXPECT_EQ(fast.PageCount, tree.PageCount);
    }
    if constexpr (std::is_same_v<Result, Subject>) {
        EXPECT_EQ(fast.RootDirs, tree.RootDirs);
    }
}

// Each case mixes forms both readers must treat alike: entities, empty attributes, Chinese text,
// nested or self-closed elements and unknown elements.
TEST(RecordReplyTest, FastReaderAndTreeAgree) {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Covers an XML declaration, &amp; and &#10; inside attributes, markup inside the chat lines,
    // and an unknown element after the chat.
    ExpectSameBothWays<GetChatDetailResult>(
        decl +
            "<content><msg tp='840' tm='3' mid='m2' sbj='a&amp;b' cid='c9' em='' ip='1' "
            "ref='' key='' cdt='1' adt='x' edt='2' memo='x&#10;y' cou='中国' pvc='广东' ct='' "
            "flag='' gra='2'><chat><l t='1'>你好 &amp; &lt;b&gt;<br/></l><l/></chat>"
            "<more/></msg></content>",
        true);
    // Text in place of a chat element, with no declaration in front.
    ExpectSameBothWays<GetChatDetailResult>(
        "<content><msg tp='840' tm='3' mid='m2' sbj='' cid='' em='' ip='' ref='' key='' "
        "memo='' cou='' pvc='' ct='' flag='' gra='2'>just text &amp; more</msg></content>",
        true);
    // The first entry repeats mid, the second entry is empty and the third has a child element, so
    // duplicates and extra content are covered.
    ExpectSameBothWays<ListChatDescResult>(
        decl +
            "<content><msg tp='841' tm='0' vid='v1' act='1' rn='25' pn='10' cpn='0'>\n"
            "<c mid='m1' cid='c9' na='张&lt;三' ctm='1700000000000' ip='1.2.3.4' cou='中国' "
            "pvc='广东' ct='深圳市' mid='second'/>\n<c/><c mid='m3' ctm='-5' cou='日本'>"
            "<x/></c></msg></content>",
        true);
    // A comment inside the message makes FlatBatch::Read return false, yet both readers must still
    // agree on the result.
    ExpectSameBothWays<ListChatDescResult>(
        "<content><msg tp='841' tm='0' vid='v1' act='1'><!-- note --><c mid='m1'/></msg></content>",
        false);
    // Forms the one-pass reader of a list leaves to the element reader: text between the
    // entries, a second message, an empty or self-closed message, an entry with content.
    for (const char* reply :
         {"<content><msg tp='841' tm='0' vid='v1' act='1' rn='2'><c mid='m1'/>text<c mid='m2'/>"
          "</msg></content>",
          "<content><msg tp='841' tm='5' vid='v1' act='1'><c mid='m1' ctm='9'/></msg>"
          "<msg tp='841' tm='6' vid='v2' act='3'><c mid='m7'/></msg></content>",
          "<content>\n<msg tp='841' tm='1' vid='v1' act='1' rn='x' pn='0'>  </msg>\n</content>",
          "<content><msg tp='841' tm='1' vid='v1' act='4' cpn='2'/></content>",
          "<content><msg tm='1' tp='841' vid='v1' act='1' tp='9'><c mid='m1' na='a&#x41;b'>"
          "<d><e/></d>t</c></msg></content>"})
        ExpectSameBothWays<ListChatDescResult>(reply, true);
    // Directories nest, one subject stands outside any directory, and an unknown x element follows
    // them.
    ExpectSameBothWays<Subject>(
        decl +
            "<content><msg tp='836' tm='7'><dir na='售前'><subject id='12' oid='1'>价格&amp;"
            "</subject><dir na='子'><subject id='14' oid='1'/></dir></dir>"
            "<subject id='13' oid='2'>其它</subject><x/></msg></content>",
        true);
    // Children that are not subjects or directories, one of them empty.
    ExpectSameBothWays<Subject>(
        "<content><msg tp='836' tm='0'><item>价格</item><item/></msg></content>", true);
    // Mixed text and markup inside one subject.
    ExpectSameBothWays<Subject>(
        "<content><msg tp='836' tm='0'><subject id='1' oid='1'>a<b>x</b>tail</subject></msg>"
        "</content>",
        true);
}

}  // namespace
}  // namespace Kestrum::Velquin
