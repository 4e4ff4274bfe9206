#pragma once

class QWebEngineProfile;

namespace Kestrum::Velquin {

// A new off-the-record web profile owned by the application: no history, cache or cookies
// on disk, no access to local files, no plug-ins, and no address of a scheme the engine
// cannot load handed to the desktop's opener. Every profile of the console is made here;
// callers add what their pages need.
QWebEngineProfile* NewOffTheRecordProfile();

}  // namespace Kestrum::Velquin
