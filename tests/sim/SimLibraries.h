#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
struct Response;
}

namespace Kestrum::Sim {

class SimChatServer;
struct RecordedRequest;

// The libraries of the simulated server. An upload the server answered with "1" is
// stored and pushed back to the console as the next library message, as the real server
// does: the company FAQ (406 → 816), the personal FAQ (348 → 848), the canned links
// (407 → 827), the favourites (410 → 834). A shared file (331 with isFreUFile=1) joins
// the shared-file list and a delete (346) replaces the list by the files it names; either
// way the list goes out as message 847. A list the server sends otherwise (a scenario's
// 847) becomes its list too, so a later upload adds to what the console was shown. An
// upload answered otherwise (SetAnswer, faults) changes nothing. Operators' personal FAQs are served at "/faq/<company>/<operator>.xml".
class SimLibraries {
public:
    struct SharedFile {
        std::string fid, fna, oid;
        int64_t fsz = 0;
    };

    // Called by the server once the answer to a command is chosen.
    void AfterAnswer(const RecordedRequest& request, const std::string& answer,
                     SimChatServer& server);
    // Answers "/faq/<company>/<operator>.xml" with that operator's personal FAQ document;
    // false for any other path. An operator without one gets 404.
    bool Serve(const std::string& path, httplib::Response& res) const;

    // The operator whose uploads 348 stores (the console's own), "op1" by default.
    void SetOwnOperator(std::string id);
    // An operator's personal FAQ as folder-and-entry text (the `msg` element's content).
    void SetPersonFaq(const std::string& operatorId, std::string items);
    // Served for every operator without a personal FAQ of its own ("": none).
    void SetDefaultPersonFaq(std::string items);
    void SetSharedFiles(std::vector<SharedFile> files);
    // Called with every message element the server queues: an 847 replaces the list.
    void Announced(const std::string& element);
    std::vector<SharedFile> SharedFiles() const;

    // The text of the last stored upload of a command (406, 348, 407, 410), "" for none.
    std::string Stored(int cmd) const;

    // The `msg` element of a library message with that content.
    static std::string LibraryElement(int tp, int64_t tm, const std::string& items,
                                      bool withVersion, int version);
    // The shared-file list as the `fuf` elements of message 847, values escaped.
    static std::string SharedFilesXml(const std::vector<SharedFile>& files);

private:
    mutable std::mutex mutex_;
    std::string ownOperator_ = "op1";
    std::map<int, std::string> stored_;
    std::map<std::string, std::string> personFaqs_;
    std::string defaultPersonFaq_;
    std::vector<SharedFile> sharedFiles_;
    int version_ = 0;
    int nextFid_ = 100;
};

}  // namespace Kestrum::Sim
