#include "AlertCloser.h"

#include <framework/RunLoop.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace framework {

namespace {

// A turn of the closer's loop.
constexpr std::chrono::milliseconds TURN(20);

// The closer that lives, made and destroyed on the main thread; the one a
// fork holds still, and the process that forks.
std::atomic<AlertCloser*> living{nullptr};
AlertCloser* held = nullptr;
pid_t forker = 0;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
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

// The window's children, in stacking order. Through xcb, as everything the
// closer asks the server, whose errors (a window gone meanwhile) are answers,
// where Xlib's would reach SDL's handler.
std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t window) {
    std::vector<xcb_window_t> children;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr)) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.assign(first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return children;
}

// Asks every window transient for the owner, down to the given depth under
// the window (a window manager's frame holds the box one level down), to close.
void closeTransients(xcb_connection_t* connection, xcb_window_t window, xcb_window_t owner, int depth,
                     xcb_atom_t protocols, xcb_atom_t deleteWindow) {
    for (const xcb_window_t child : childrenOf(connection, window)) {
        if (transientFor(connection, child, owner)) {
            xcb_client_message_event_t close = {};
            close.response_type = XCB_CLIENT_MESSAGE;
            close.format = 32;
            close.window = child;
            close.type = protocols;
            close.data.data32[0] = deleteWindow;
            close.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, child, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
        } else if (depth > 0) {
            closeTransients(connection, child, owner, depth - 1, protocols, deleteWindow);
        }
    }
    xcb_flush(connection);
}

// Whether a window manager frames the owner (and so the boxes, which it
// places): its parent is no longer the root.
bool framed(xcb_connection_t* connection, xcb_window_t owner, xcb_window_t root) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, owner), nullptr);
    const bool is = tree && tree->parent != root;
    std::free(tree);
    return is;
}

// Moves the boxes shown over the owner to where SDL means them to be, across
// the middle of the owner and a third of the room down: with no window
// manager to place them, SDL counts the owner's place on the screen twice.
// True once a box is shown (and placed).
bool placeBoxes(xcb_connection_t* connection, xcb_window_t root, xcb_window_t owner) {
    xcb_get_geometry_reply_t* at = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, owner), nullptr);
    if (!at)
        return false;
    bool placed = false;
    for (const xcb_window_t child : childrenOf(connection, root)) {
        if (!transientFor(connection, child, owner))
            continue;
        xcb_get_window_attributes_reply_t* state =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, child), nullptr);
        const bool shown = state && state->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(state);
        xcb_get_geometry_reply_t* box =
            shown ? xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr) : nullptr;
        if (!box)
            continue;
        const std::uint32_t place[] = {
            static_cast<std::uint32_t>(at->x + (at->width - box->width) / 2),
            static_cast<std::uint32_t>(at->y + (at->height - box->height) / 3),
        };
        xcb_configure_window(connection, child, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        std::free(box);
        placed = true;
    }
    std::free(at);
    xcb_flush(connection);
    return placed;
}

} // namespace

AlertCloser::AlertCloser(SDL_Window* owner) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!owner || !SDL_GetWindowWMInfo(owner, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    static const bool forksHandled = pthread_atfork(beforeFork, afterForkInParent, afterForkInChild) == 0;
    if (!forksHandled)
        return;
    // Without it, a stuck box is not found.
    if (pipe2(m_forks, O_CLOEXEC | O_NONBLOCK) != 0)
        m_forks[0] = m_forks[1] = -1;
    // The thread's start (its allocations) is over before the box forks.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_thread = std::thread(&AlertCloser::run, this, static_cast<void*>(info.info.x11.display),
                           static_cast<unsigned>(info.info.x11.window));
    m_woken.wait(lock, [this] { return m_started; });
    living = this;
}

AlertCloser::~AlertCloser() {
    if (!m_thread.joinable())
        return;
    living = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_woken.notify_all();
    m_thread.join();
    for (int end : m_forks)
        if (end >= 0)
            close(end);
}

void AlertCloser::beforeFork() {
    held = living;
    if (held) {
        held->m_mutex.lock();
        forker = getpid();
    }
}

void AlertCloser::afterForkInParent() {
    if (held)
        held->m_mutex.unlock();
    held = nullptr;
}

void AlertCloser::afterForkInChild() {
    if (!held)
        return;
    // The game's termination signals, blocked in every thread of it, would
    // stay blocked in the box's process; and the box, made by a copy of a
    // process with other threads, may wait for ever.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != forker)
        _exit(1);
    const pid_t self = getpid();
    if (held->m_forks[1] >= 0 && write(held->m_forks[1], &self, sizeof self) != sizeof self)
        _exit(1);
}

void AlertCloser::run(void* sdlDisplay, unsigned owner) {
    std::unique_lock<std::mutex> lock(m_mutex);
    Display* display = static_cast<Display*>(sdlDisplay);
    // A connection of its own for the boxes' windows, whose errors are no
    // business of SDL's handler.
    xcb_connection_t* connection = xcb_connect(DisplayString(display), nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
    // The box is placed by the window manager that frames it, or once here.
    bool placed = true;
    if (connected) {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        protocols = atom(connection, "WM_PROTOCOLS");
        deleteWindow = atom(connection, "WM_DELETE_WINDOW");
        placed = framed(connection, owner, root);
    }
    m_started = true;
    m_woken.notify_all();
    bool closing = false;
    std::chrono::steady_clock::time_point closingSince;
    pid_t box = 0;
    // Until the box is gone: one that shows after the signal is closed too.
    while (!m_woken.wait_for(lock, TURN, [this] { return m_done; })) {
        const bool wasClosing = closing;
        if (connected) {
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
            placed = placed || placeBoxes(connection, root, owner);
        }
        closing = closing || RunLoop::terminationSignalPending();
        if (!closing)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (!wasClosing)
            closingSince = now;
        if (connected)
            closeTransients(connection, root, owner, 1, protocols, deleteWindow);
        if (box == 0 && read(m_forks[0], &box, sizeof box) != sizeof box)
            box = 0;
        if (box > 0 && now - closingSince > std::chrono::seconds(STUCK_SECONDS)) {
            // Only while it is the game's child still, reaped or not.
            siginfo_t state;
            if (waitid(P_PID, static_cast<id_t>(box), &state, WEXITED | WNOHANG | WNOWAIT) == 0)
                kill(box, SIGKILL);
            box = -1;
        }
    }
    xcb_disconnect(connection);
}

} // namespace framework
