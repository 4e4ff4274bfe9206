#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrum::Velquin {

// One visitor in a chat, with all its details: an entry of ChaterInfoGroup (802).
struct ChaterInfo {
    int64_t tm = 0;                 // the entry's own time stamp
    std::string vid;                // visitor ID
    std::string channelType;        // channel type
    std::string versionCode;        // version code
    int32_t vtp = 0;                // visitor type; 3 when it does not convert
    std::string vna;                // visitor name
    std::string oid;                // operator who chats with the visitor
    int64_t stm = 0;                // start time of the chat (ms since 1970)
    std::string ip;                 // IP address
    std::string cou;                // country
    std::string pvc;                // province
    std::string ct;                 // city
    std::string lan;                // language
    std::string key;                // search keyword
    std::string enterUrl;           // page on which the chat was started
    std::string ser;                // search engine
    std::string ref;                // referring source
    std::string alias;              // text shown for enterUrl
    std::string page;               // further page text
    std::string shopid;             // shop ID
    std::string cn;                 // further text of the entry
    std::string ckid;               // further identifier of the visitor
    std::string lna;                // login name
    int32_t tms = 0;                // visit count; 1 when it does not convert
    std::string mid;                // record ID of the chat
    std::string q;                  // further text of the entry
    std::vector<std::string> poid;  // the other operators in the chat; empty for one operator
};

}  // namespace Kestrum::Velquin
