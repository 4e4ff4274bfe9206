#include "protocol/down/DownBatchWalker.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/OperatorChatNumberGroup.h"
#include "protocol/down/OperatorStatusInfoGroup.h"
#include "protocol/down/SKILLS.h"
#include "protocol/down/ServerXml.h"
#include "protocol/down/TrustfulVisitorGroup.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr int32_t kOrderInfo = 870;

// One element filed in pass 1, with its `tp` and `tm` already converted (pass 1 ends the
// batch when either does not convert, so every filed element has both).
struct FiledElement {
    int32_t tp;
    int64_t tm;
    pugi::xml_node node;
};

// The sort key of the filed element at `index`: ascending code, then filing order (which is
// document order). Sorting these plain numbers is much cheaper than sorting the elements.
uint64_t FilingKey(int32_t tp, size_t index) {
    const uint32_t biased = static_cast<uint32_t>(tp) ^ 0x80000000u;  // signed order
    return (static_cast<uint64_t>(biased) << 32) | static_cast<uint32_t>(index);
}

// True when the node's XML text would be empty (a text node without text); such nodes
// are skipped.
bool SerialisesEmpty(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata && *node.value() == '\0';
}

void LogDroppedElement(const char* message) {
    Log().Error("ReceivingLiveMessageAgent.ParseToSendLiveMessage",
                "Parse a node of the down xml document with an exception,just ignore it");
    Log().Error(std::string("recive message error ") + message, "");
}

// Makes room for `count` entries in the object of a group code, so that filling it does
// not move the entries made so far again and again.
void ReserveGroup(LMDownMessage& group, size_t count) {
    if (auto* chaters = dynamic_cast<ChaterInfoGroup*>(&group))
        chaters->items.reserve(count);
    else if (auto* operators = dynamic_cast<OperatorStatusInfoGroup*>(&group))
        operators->items.reserve(count);
    else if (auto* trusted = dynamic_cast<TrustfulVisitorGroup*>(&group))
        trusted->items.reserve(count);
    else if (auto* numbers = dynamic_cast<OperatorChatNumberGroup*>(&group))
        numbers->items.reserve(count);
}

}  // namespace

void DownBatchWalker::Walk(std::string& reply, DownBatchSink& sink) {
    Log().Debug("recive downmessage to handle", "");
    Log().Log(1000, "ReceiveMsg::", reply);

    pugi::xml_document doc;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    {
        const ServerXml::Text prepared = ServerXml::Prepare(reply);
        encoding = prepared.encoding;
        if (auto error = ServerXml::Load(doc, prepared.text, encoding)) {
            Log().Debug("ParseToSendLiveMessage exception e ====", *error);
            std::string repaired = ServerXml::Repair(prepared.text);
            reply = std::move(repaired);
            Log().Debug("ParseToSendLiveMessage after Utf8ToAnsi&unescape&AnsiToUtf8 lm ====",
                        reply);
            if (auto again = ServerXml::Load(doc, reply, encoding)) {
                Log().Log(1000, "消息解析错误,请检查您的防火墙设置和网络连接信息", *again);
                sink.RecoverLastMsgTime(reply);
                return;
            }
        }
    }

    const pugi::xml_node root = doc.document_element();
    if (!root.first_child()) return;

    // Fills one object from a filed element (RestoreElement without converting `tp` and
    // `tm` again) and stamps it with the base URL, which every object of the batch shares.
    std::shared_ptr<const std::string> baseUrl;
    const auto fill = [&baseUrl](LMDownMessage& message, const pugi::xml_node& node, int32_t tp,
                                 int64_t tm) {
        message.RestoreConvertedElement(node, tp, tm);
        if (baseUrl) message.serverUrl_ = baseUrl;
    };

    // Pass 1: time stamps, skill lists at once, every other element filed with its code.
    // Each `tp` and `tm` is read and converted once here; pass 2 reuses them.
    std::vector<FiledElement> filed;
    uint32_t nodeCount = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        ++nodeCount;
        const char* tpText = node.attribute("tp").value();
        const int64_t tm = AttributeReader::ToInt64(node.attribute("tm").value());
        sink.SetLastMsgTime(tm);
        if (SerialisesEmpty(node)) continue;
        const int32_t tp = AttributeReader::ToInt32(tpText);
        if (tp == SKILLS::kType) {
            sink.WaitForMainWindow();
            auto skills = std::make_unique<SKILLS>();
            fill(*skills, node, tp, tm);  // without server URL: baseUrl is not read yet
            sink.SendSkills(std::move(skills));
        } else {
            if (filed.empty()) filed.reserve(128);
            filed.push_back({tp, tm, node});
        }
    }
    std::vector<uint64_t> keys(filed.size());
    for (size_t i = 0; i < filed.size(); ++i) keys[i] = FilingKey(filed[i].tp, i);
    std::sort(keys.begin(), keys.end());
    const auto element = [&filed](uint64_t key) -> const FiledElement& {
        return filed[static_cast<uint32_t>(key)];
    };

    // Pass 2: by ascending code.
    sink.WaitForMainWindow();
    baseUrl = std::make_shared<const std::string>(sink.GetBaseUrl());
    for (auto first = keys.begin(); first != keys.end();) {
        const int32_t tp = element(*first).tp;
        const auto last =
            std::find_if(first, keys.end(), [&](uint64_t key) { return element(key).tp != tp; });
        if (DownMessageFactory::IsGroupCode(tp)) {
            if (tp == kOrderInfo) Log().Debug("LM_D_TYPE_ORDERINFO = ", "870");
            std::unique_ptr<LMDownMessage> group = DownMessageFactory::Create(tp);
            ReserveGroup(*group, static_cast<size_t>(last - first));
            for (auto key = first; key != last; ++key) {
                const FiledElement& e = element(*key);
                if (SerialisesEmpty(e.node)) continue;
                fill(*group, e.node, e.tp, e.tm);
            }
            sink.Send(std::move(group));
        } else {
            for (auto key = first; key != last; ++key) {
                const FiledElement& e = element(*key);
                // One element of a one-by-one code: made, filled, stamped and delivered.
                try {
                    if (!SerialisesEmpty(e.node)) {
                        if (auto message = DownMessageFactory::Create(tp)) {
                            fill(*message, e.node, tp, e.tm);
                            if (DownMessageFactory::IsPostedCode(tp))
                                sink.Post(std::move(message));
                            else
                                sink.Send(std::move(message));
                        }
                    }
                    sink.AfterElement(tp, nodeCount);
                } catch (const std::exception& error) {
                    LogDroppedElement(error.what());
                } catch (...) {
                    LogDroppedElement("unknown error");
                }
            }
        }
        first = last;
    }
}

}  // namespace Kestrum::Velquin
