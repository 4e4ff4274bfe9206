#pragma once
#include <array>
#include <string>
#include <vector>

namespace Kestrum::Velquin {

// The libraries the FAQ and link manager uploads, in the order it sends them.
enum class UploadedLibrary { CompanyFaq = 0, PersonFaq = 1, CannedUrl = 2 };

// One press of "上传到服务器": which libraries were sent, which have answered and how.
// The round ends when every library sent has answered, so a later failure is never
// hidden behind an earlier success; the report names each library's result.
class UploadRound {
public:
    // Forgets the previous round.
    void Start();
    void Sent(UploadedLibrary library);
    // The answer for a library; an answer for one not sent (or answered already) is
    // ignored (false).
    bool Answered(UploadedLibrary library, bool ok);

    bool AnySent() const;
    bool WasSent(UploadedLibrary library) const { return At(library).sent; }
    // Something sent still waits for its answer.
    bool Waiting() const;
    // Something was sent and every answer is in.
    bool Finished() const { return AnySent() && !Waiting(); }
    bool AllSucceeded() const;

    // One line per library sent, in sending order: "常用语设置成功" or
    // "常用语设置失败，请重试", "个人常用语…", "常用链接…".
    std::vector<std::string> Report() const;

private:
    struct State {
        bool sent = false;
        bool answered = false;
        bool ok = false;
    };
    const State& At(UploadedLibrary l) const { return states_[static_cast<size_t>(l)]; }
    State& At(UploadedLibrary l) { return states_[static_cast<size_t>(l)]; }

    std::array<State, 3> states_{};
};

}  // namespace Kestrum::Velquin
