#pragma once

namespace Kestrum::Velquin {

// Registers the library classes with the down-message factory: 816 FAQ, 827 CannedUrl,
// 834 Favor, 847 FUF, 848 PersonFAQ. The session object calls it once at start, before
// any channel runs; later calls change nothing.
void RegisterKnowledgeMessages();

}  // namespace Kestrum::Velquin
