/*
 * Starts the loader thread in the constructor and runs the two file loads on it in order.
 */
#include "face/TFaceLoadThread.h"

#include "platform/ProgramFolder.h"

namespace Kestrum::Velquin {

TFaceLoadThread::TFaceLoadThread(TFaceList& list, FaceLoadOptions options)
    : list_(list), options_(std::move(options)) {
    // The stop token goes into the download options before the thread starts, so stopping the
    // thread also ends a running picture download.
    options_.download.stop = thread_.Stop();
    thread_.Start([this](Platform::WorkerThread&) { Execute(); });
}

TFaceLoadThread::~TFaceLoadThread() {
    thread_.RequestStop();
    thread_.Join();
}

void TFaceLoadThread::Execute() {
    const std::string& folder = options_.programFolder;
    // A false result skips the other file; a missing default file returns true and does not stop
    // it.
    if (!list_.LoadVelquinFaceFormFile3(Platform::ResolvePathIn(folder, "face/emotion.xml"),
                                        options_))
        return;
    list_.LoadOtherFaceFormFile(Platform::ResolvePathIn(folder, "face/emotion_other.xml"),
                                options_);
}

}  // namespace Kestrum::Velquin
