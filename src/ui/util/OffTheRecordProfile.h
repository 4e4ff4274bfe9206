#pragma once

class QWebEngineProfile;

namespace Kestrum::Velquin {

// A new off-the-record web profile owned by the application: no history, cache or cookies
// on disk, no access to local files, no plug-ins. Callers add what their pages need.
QWebEngineProfile* NewOffTheRecordProfile();

}  // namespace Kestrum::Velquin
