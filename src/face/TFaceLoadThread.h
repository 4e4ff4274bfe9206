#pragma once
#include "face/TFaceList.h"
#include "platform/WorkerThread.h"

namespace Kestrum::Velquin {

// Loads the emoticon sets once on a thread of its own: the default set from
// "face/emotion.xml", then the further sets from "face/emotion_other.xml" (a missing file
// is skipped; an error in the default file ends the loading). Fills a list it does not own,
// which must outlive it. Destroying the object stops a picture download and joins.
class TFaceLoadThread {
public:
    TFaceLoadThread(TFaceList& list, FaceLoadOptions options);
    ~TFaceLoadThread();
    TFaceLoadThread(const TFaceLoadThread&) = delete;
    TFaceLoadThread& operator=(const TFaceLoadThread&) = delete;

    void Join() { thread_.Join(); }
    bool Running() const { return thread_.Running(); }

private:
    void Execute();

    TFaceList& list_;
    FaceLoadOptions options_;
    Platform::WorkerThread thread_{"TFaceLoadThread"};
};

}  // namespace Kestrum::Velquin
