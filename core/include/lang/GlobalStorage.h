#pragma once

namespace hgr {
class Globals;
}
namespace framework {
class App;
}

namespace lang {

class lang_Globals;

// The process-wide slots of the singletons. Each slot is owned by the code
// that sets it; nothing here creates, deletes or inspects what a slot holds.
// Not synchronised: the main thread alone reaches the slots.
class GlobalStorage {
public:
    hgr::Globals* m_hgrGlobals;
    lang_Globals* m_langGlobals;
    void* m_reserved;
    framework::App* m_app;

    // All slots are null before any code of the program runs.
    static GlobalStorage sm_instance;
};

} // namespace lang
