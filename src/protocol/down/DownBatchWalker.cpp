#include "protocol/down/DownBatchWalker.h"

#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "protocol/down/AttributeReader.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/SKILLS.h"
#include "protocol/down/ServerXml.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

constexpr int32_t kOrderInfo = 870;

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

// One element of a one-by-one code: made, filled, stamped and delivered.
void DeliverOne(const pugi::xml_node& node, const std::string& baseUrl, size_t nodeCount,
                DownBatchSink& sink) {
    const int32_t tp = AttributeReader::ToInt32(node.attribute("tp").value());
    if (!SerialisesEmpty(node)) {
        if (std::unique_ptr<LMDownMessage> message = DownMessageFactory::Create(tp)) {
            message->RestoreElement(node);
            message->SetServerUrl(baseUrl);
            if (DownMessageFactory::IsPostedCode(tp))
                sink.Post(std::move(message));
            else
                sink.Send(std::move(message));
        }
    }
    sink.AfterElement(tp, nodeCount);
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
    size_t nodeCount = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) ++nodeCount;

    // Pass 1: time stamps, skill lists at once, every other element filed by its code.
    std::map<int32_t, std::vector<pugi::xml_node>> filed;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        const char* tpText = node.attribute("tp").value();
        sink.SetLastMsgTime(AttributeReader::ToInt64(node.attribute("tm").value()));
        if (SerialisesEmpty(node)) continue;
        const int32_t tp = AttributeReader::ToInt32(tpText);
        if (tp == SKILLS::kType) {
            sink.WaitForMainWindow();
            auto skills = std::make_unique<SKILLS>();
            skills->RestoreElement(node);
            sink.SendSkills(std::move(skills));
        } else {
            filed[tp].push_back(node);
        }
    }

    // Pass 2: by ascending code.
    sink.WaitForMainWindow();
    const std::string baseUrl = sink.GetBaseUrl();
    for (const auto& [tp, nodes] : filed) {
        if (DownMessageFactory::IsGroupCode(tp)) {
            if (tp == kOrderInfo) Log().Debug("LM_D_TYPE_ORDERINFO = ", "870");
            std::unique_ptr<LMDownMessage> group = DownMessageFactory::Create(tp);
            for (const pugi::xml_node& node : nodes) {
                if (SerialisesEmpty(node)) continue;
                group->RestoreElement(node);
                group->SetServerUrl(baseUrl);
            }
            sink.Send(std::move(group));
            continue;
        }
        for (const pugi::xml_node& node : nodes) {
            try {
                DeliverOne(node, baseUrl, nodeCount, sink);
            } catch (const std::exception& e) {
                LogDroppedElement(e.what());
            } catch (...) {
                LogDroppedElement("unknown error");
            }
        }
    }
}

}  // namespace Kestrum::Velquin
