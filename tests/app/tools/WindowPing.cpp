// velquin_window_ping: how long a program's window takes to answer, seen from outside.
//   velquin_window_ping PID [FIND_SECONDS]
// Finds a shown top-level window of process PID (its _NET_WM_PID) that takes the window
// manager's ping (_NET_WM_PING in its WM_PROTOCOLS), waiting up to FIND_SECONDS (10) for
// one: among the root window's children, and among the clients a window manager lists in
// _NET_CLIENT_LIST (one that reparents puts each top-level window into a frame of its
// own). Then it pings the window one ping at a time, 20 ms apart, until SIGTERM or SIGINT
// or until the window is gone. A toolkit answers the ping from its event loop, so a round
// trip is as long as the program's GUI thread kept from its events. On a busy machine part
// of that is the GUI thread's wait for a processor, and part this program's own wait for
// one before it saw the answer: Linux counts both per thread (the second field of
// /proc/<pid>/task/<tid>/schedstat), and what is left of the round trip without them is
// the time the GUI thread ran or waited on something else: "kept". Prints "window 0x…"
// once found, "stop MS ms at SECONDS kept KEPT" (the wall clock when it was answered) for
// each answer that took 100 ms or more, and at the end "pings N longest MS kept KEPT" (the
// longest round trip and the longest kept; a ping still unanswered counts with its age so
// far). After a SIGUSR1 the next ping sent prints its answer however quick, "answered MS ms
// at SECONDS": the sign that the GUI thread took its events again after the signal.
// Exit code 0, or 2 when no such window turned up.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// The SIGUSR1 received; only the handler writes it.
volatile std::sig_atomic_t g_marks = 0;
void OnMark(int) {
    g_marks = g_marks + 1;
}

bool g_windowGone = false;
int OnXError(Display*, XErrorEvent* e) {
    if (e->error_code == BadWindow) g_windowGone = true;
    return 0;
}

using Clock = std::chrono::steady_clock;

// The time a thread has waited for a processor so far, in nanoseconds ("schedstat"); 0
// when it cannot be read, so that a stop then counts whole.
long long ProcessorWaitNs(const std::string& schedstat) {
    std::ifstream in(schedstat);
    long long ran = 0, waited = 0;
    return in >> ran >> waited ? waited : 0;
}

long Cardinal(Display* d, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
        value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return value;
}

bool TakesPing(Display* d, Window w, Atom ping) {
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(d, w, &protocols, &count)) return false;
    const bool found = std::find(protocols, protocols + count, ping) != protocols + count;
    XFree(protocols);
    return found;
}

// The root window's children, then the window manager's clients.
std::vector<Window> TopLevelWindows(Display* d, Atom clientList) {
    std::vector<Window> windows;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &count) && children)
        windows.assign(children, children + count);
    if (children) XFree(children);
    Atom type = None;
    int format = 0;
    unsigned long listed = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, clientList, 0, 65536, False, XA_WINDOW, &type, &format, &listed,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* clients = reinterpret_cast<const Window*>(data);
        windows.insert(windows.end(), clients, clients + listed);
    }
    if (data) XFree(data);
    return windows;
}

Window FindWindow(Display* d, long pid, Atom pidAtom, Atom ping, Atom clientList) {
    for (const Window w : TopLevelWindows(d, clientList)) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
        if (Cardinal(d, w, pidAtom) == pid && TakesPing(d, w, ping)) return w;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PID [FIND_SECONDS]\n", argv[0]);
        return 2;
    }
    const long pid = std::atol(argv[1]);
    const int findSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGUSR1, OnMark);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(OnXError);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    const Window root = DefaultRootWindow(d);

    Window window = 0;
    const auto findUntil = Clock::now() + std::chrono::seconds(findSeconds);
    while (!g_stop && !(window = FindWindow(d, pid, pidAtom, ping, clientList))) {
        if (Clock::now() > findUntil) {
            std::fprintf(stderr, "no window of process %ld takes a ping\n", pid);
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A window that went away while the windows were looked at is no sign of this one's end.
    g_windowGone = false;
    std::printf("window 0x%lx\n", window);
    std::fflush(stdout);

    // The answer goes to the root window for the window manager, to whoever listens there
    // for its structure or redirects its substructure; this program listens for the
    // former, so a window manager may still run.
    XSelectInput(d, root, StructureNotifyMask);
    // The GUI thread is the process's first thread; this program has only one.
    const std::string guiThread = "/proc/" + std::to_string(pid) + "/task/" +
                                  std::to_string(pid) + "/schedstat";
    const std::string ownThread = "/proc/thread-self/schedstat";
    long serial = 0;
    long pings = 0;
    std::sig_atomic_t marksSeen = 0;
    Clock::duration longest{};
    long long longestKeptMs = 0;
    while (!g_stop && !g_windowGone) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(ping);
        e.xclient.data.l[1] = ++serial;
        e.xclient.data.l[2] = static_cast<long>(window);
        // A ping sent after a SIGUSR1 prints its answer.
        const std::sig_atomic_t marks = g_marks;
        const bool marked = marks != marksSeen;
        marksSeen = marks;
        const long long guiWaitBefore = ProcessorWaitNs(guiThread);
        XSendEvent(d, window, False, NoEventMask, &e);
        XFlush(d);
        const auto sent = Clock::now();
        bool answered = false;
        // This program's own wait for a processor from its last look on: the answer may have
        // come while it waited for one, not while the GUI thread kept from its events.
        long long ownWaitBefore = ProcessorWaitNs(ownThread);
        while (!answered && !g_stop && !g_windowGone) {
            while (XPending(d)) {
                XEvent r;
                XNextEvent(d, &r);
                if (r.type == ClientMessage && r.xclient.message_type == protocols &&
                    static_cast<Atom>(r.xclient.data.l[0]) == ping && r.xclient.data.l[1] == serial)
                    answered = true;
            }
            if (answered) break;
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            ownWaitBefore = ProcessorWaitNs(ownThread);
            ::poll(&fd, 1, 10);
            // A window that went away answers no more; its error arrives with a round trip.
            XSync(d, False);
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, window, &a)) g_windowGone = true;
        }
        const auto took = Clock::now() - sent;
        const long long tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        const long long waitedMs = (ProcessorWaitNs(guiThread) - guiWaitBefore +
                                    ProcessorWaitNs(ownThread) - ownWaitBefore) /
                                   1000000;
        const long long keptMs = std::max(0LL, tookMs - std::max(0LL, waitedMs));
        if (answered || g_stop) {
            longest = std::max(longest, took);
            longestKeptMs = std::max(longestKeptMs, keptMs);
            if (answered) ++pings;
        }
        const double at = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count() /
                          1000.0;
        if (tookMs >= 100) std::printf("stop %lld ms at %.3f kept %lld\n", tookMs, at, keptMs);
        if (answered && marked) std::printf("answered %lld ms at %.3f\n", tookMs, at);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("pings %ld longest %lld kept %lld\n", pings,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()),
                longestKeptMs);
    XCloseDisplay(d);
    return 0;
}
