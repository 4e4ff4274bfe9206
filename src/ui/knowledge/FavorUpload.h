#pragma once
#include <string>

#include "util/Event.h"

class QDialog;

namespace Kestrum::Velquin {

class BusinessAgent;

// The upload of a favourites working copy (410) for one of the favourites dialogs: the
// dialog is disabled under the busy cursor until the answer; success closes it with
// accept(), a failure says so and enables it again, its working copy as it was. The
// answer is handled after the session's own handling of it; an answer that comes after
// the dialog is gone reaches nobody.
class FavorUpload {
public:
    FavorUpload(QDialog& dialog, BusinessAgent& agent, std::string caption);
    ~FavorUpload();
    FavorUpload(const FavorUpload&) = delete;
    FavorUpload& operator=(const FavorUpload&) = delete;

    bool Busy() const { return busy_; }
    // Sends the item text; nothing while an upload waits.
    void Send(const std::string& items);

private:
    void Done(bool ok);
    void SetBusy(bool busy);

    QDialog& dialog_;
    BusinessAgent& agent_;
    std::string caption_;
    bool busy_ = false;
    Util::EventBinding binding_;
};

}  // namespace Kestrum::Velquin
