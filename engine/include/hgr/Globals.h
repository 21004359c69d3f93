#pragma once

#include <hgr/ResourceManager.h>
#include <lang/Ptr.h>

namespace hgr {

// The scene graph's process-wide record, kept in the first slot of
// lang::GlobalStorage. Main thread only.
class Globals {
public:
    lang::Ptr<ResourceManager> m_resourceManager;

    // The record in the slot, made first when the slot is empty.
    static Globals* get();
    // Replaces the record (releasing its manager) with an empty one.
    static void init();
    // Deletes the record, releasing its manager, and empties the slot.
    static void cleanup();
};

} // namespace hgr
