/*
 * Keeps the hgr globals in a GlobalStorage slot: get creates them on first use, init replaces any
 * old instance, and cleanup deletes it and clears the slot.
 */
#include <hgr/Globals.h>

#include <lang/GlobalStorage.h>

namespace hgr {

Globals* Globals::get() {
    if (!lang::GlobalStorage::sm_instance.m_hgrGlobals)
        init();
    return lang::GlobalStorage::sm_instance.m_hgrGlobals;
}

void Globals::init() {
    cleanup();
    lang::GlobalStorage::sm_instance.m_hgrGlobals = new Globals;
}

void Globals::cleanup() {
    delete lang::GlobalStorage::sm_instance.m_hgrGlobals;
    lang::GlobalStorage::sm_instance.m_hgrGlobals = nullptr;
}

} // namespace hgr
