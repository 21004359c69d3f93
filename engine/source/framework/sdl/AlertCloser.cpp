#include "AlertCloser.h"

#include <framework/RunLoop.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace framework {

namespace {

// A turn of the closer's loop.
constexpr std::chrono::milliseconds TURN(20);

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

bool transientFor(xcb_connection_t* connection, xcb_window_t window, xcb_window_t owner) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool is = reply && xcb_get_property_value_length(reply) == 4 &&
                    *static_cast<xcb_window_t*>(xcb_get_property_value(reply)) == owner;
    std::free(reply);
    return is;
}

// Asks every window transient for the owner, down to the given depth under
// the window (a window manager's frame holds the box one level down), to close.
// Through xcb, whose errors (a window gone meanwhile) are answers, where
// Xlib's would reach SDL's handler.
void closeTransients(xcb_connection_t* connection, xcb_window_t window, xcb_window_t owner, int depth,
                     xcb_atom_t protocols, xcb_atom_t deleteWindow) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (transientFor(connection, children[i], owner)) {
            xcb_client_message_event_t close = {};
            close.response_type = XCB_CLIENT_MESSAGE;
            close.format = 32;
            close.window = children[i];
            close.type = protocols;
            close.data.data32[0] = deleteWindow;
            close.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
        } else if (depth > 0) {
            closeTransients(connection, children[i], owner, depth - 1, protocols, deleteWindow);
        }
    }
    std::free(tree);
    xcb_flush(connection);
}

} // namespace

AlertCloser::AlertCloser(SDL_Window* owner) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!owner || !SDL_GetWindowWMInfo(owner, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    m_thread = std::thread(&AlertCloser::run, this, static_cast<void*>(info.info.x11.display),
                           static_cast<unsigned>(info.info.x11.window));
}

AlertCloser::~AlertCloser() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_woken.notify_one();
    m_thread.join();
}

void AlertCloser::run(void* sdlDisplay, unsigned owner) {
    Display* display = static_cast<Display*>(sdlDisplay);
    // A connection of its own for the boxes' windows, whose errors are no
    // business of SDL's handler.
    xcb_connection_t* connection = xcb_connect(DisplayString(display), nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
        bool closing = false;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Until the box is gone: one that shows after the signal is closed too.
        while (!m_woken.wait_for(lock, TURN, [this] { return m_done; })) {
            // The window's messages, looked at on SDL's connection (Xlib's
            // threads are on) and put back in their order for SDL, which reads
            // them once the box is gone; a window manager pings before a close.
            std::vector<XEvent> messages(1);
            while (!closing && XCheckTypedWindowEvent(display, owner, ClientMessage, &messages.back()))
                messages.emplace_back();
            messages.pop_back();
            for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
                closing = closing || (message->xclient.message_type == protocols &&
                                      static_cast<xcb_atom_t>(message->xclient.data.l[0]) == deleteWindow);
                XPutBackEvent(display, &*message);
            }
            closing = closing || RunLoop::terminationSignalPending();
            if (closing)
                closeTransients(connection, root, owner, 1, protocols, deleteWindow);
        }
    }
    xcb_disconnect(connection);
}

} // namespace framework
