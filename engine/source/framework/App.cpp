/*
 * The base application registers itself as the global app that get() returns. It tracks held keys
 * by KeyType value and live touches by id, and it resolves data file names under the OS default
 * data path. The key, mouse and resize hooks do nothing here. The touch hooks keep the touch list,
 * and activate clears keys and touches on either activation or deactivation.
 */
#include <framework/App.h>

#include <framework/OSInterface.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/GlobalStorage.h>

namespace framework {

namespace {

// Indexed by KeyType value, so entries must stay in enum order, KEY_COUNT in all.
const char* const KEY_NAMES[App::KEY_COUNT] = {
    "NONE",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "PAGEDOWN",
    "PAGEUP",
    "HOME",
    "END",
    "INSERT",
    "DELETE",
    "RETURN",
    "SHIFT",
    "CONTROL",
    "TAB",
    "SPACE",
    "BACKSPACE",
    "PAUSE",
    "ESCAPE",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "LEFT",
    "RIGHT",
    "UP",
    "DOWN",
    "LBUTTON",
    "MBUTTON",
    "RBUTTON",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "MULTIPLY",
    "ADD",
    "SUBTRACT",
    "DIVIDE",
    "LEFTSOFT",
    "RIGHTSOFT",
    "MIDDLE",
    "ASTERISK",
    "HASH",
    "CLEAR",
    "EDIT",
    "SEND",
    "VOLUME_UP",
    "VOLUME_DOWN",
    "KEY_GAMING_A",
    "KEY_GAMING_B",
    "KEY_BACK",
    "KEY_MENU",
    "KEY_ALT",
};

// Guards every m_keys and KEY_NAMES index: out-of-range keys are ignored when set, read as up and
// named "".
bool isKey(App::KeyType key) { return key >= App::KEY_NONE && key < App::KEY_COUNT; }

// Linear search by id, giving -1 when the id is absent, so a move or end for an unknown touch
// changes nothing.
int indexOf(const lang::Array<TouchEvent>& touches, std::uintptr_t id) {
    for (int i = 0; i < touches.size(); ++i)
        if (touches[i].id == id)
            return i;
    return -1;
}

} // namespace

App::App(OSInterface* os) : m_os(os) {
    for (bool& key : m_keys)
        key = false;
    // The latest App constructed replaces any earlier one as the registered app.
    lang::GlobalStorage::sm_instance.m_app = this;
}

App::~App() {
    // Clears the registration only while it is still this app, so destroying an older app leaves a
    // newer one registered.
    if (lang::GlobalStorage::sm_instance.m_app == this)
        lang::GlobalStorage::sm_instance.m_app = nullptr;
}

void App::keyDown(KeyType) {}

void App::keyUp(KeyType) {}

void App::orientationChanged() {}

void App::resolutionChanged() {}

void App::mouseMove(int, int) {}

void App::mouseWheel(int) {}

void App::touchBegan(const TouchEvent& touch) { m_touches.add(touch); }

void App::touchMoved(const TouchEvent& touch) {
    const int i = indexOf(m_touches, touch.id);
    if (i >= 0)
        m_touches[i] = touch;
}

void App::touchEnded(const TouchEvent& touch) {
    const int i = indexOf(m_touches, touch.id);
    if (i >= 0)
        m_touches.remove(i);
}

void App::activate(bool) {
    for (bool& key : m_keys)
        key = false;
    m_touches.clear();
}

bool App::activateAudio(bool) { return true; }

App* App::get() { return lang::GlobalStorage::sm_instance.m_app; }

bool App::initialized() { return get() != nullptr; }

// Deleting null is harmless, so this also works when no app is registered; the app-data stream
// roots are reset either way.
void App::deleteApp() {
    delete get();
    lang::GlobalStorage::sm_instance.m_app = nullptr;
    io::AppDataInputStream::setRootPath(lang::String());
    io::AppDataOutputStream::setRootPath(lang::String());
}

// Records the request and exit code only; nothing stops here.
void App::quit(int code) {
    m_quit = true;
    m_exitCode = code;
}

void App::setKeyDown(KeyType key, bool down) {
    if (isKey(key))
        m_keys[key] = down;
}

bool App::isKeyDown(KeyType key) const { return isKey(key) && m_keys[key]; }

const char* App::toString(KeyType key) { return isKey(key) ? KEY_NAMES[key] : ""; }

void App::setDataPath(const lang::String& path) { m_dataPath = io::PathName(path); }

lang::String App::path(const lang::String& name) const {
    // The folder combines the OS default data path with the set data path, and then name is
    // combined with that folder, each step through io::PathName's two-argument constructor.
    const io::PathName dataFolder(m_os->getDefaultDataPath(), lang::String(m_dataPath.m_path));
    return lang::String(io::PathName(lang::String(dataFolder.m_path), lang::String(io::PathName(name).m_path)).m_path);
}

} // namespace framework
