// The window tests' look at the X display, as a program of its own: SDL shows message boxes
// from a forked copy of the test process, which would hang on Xlib locks another of its
// threads held at the fork.
//   x11_probe wait NAME SECONDS     prints "ID X Y WIDTH HEIGHT" of the first mapped top-level
//                                   window named NAME (exit 1 when none came in time)
//   x11_probe wait-gone NAME SECONDS  exit 0 once no mapped top-level window is named NAME
//   x11_probe close ID               sends WM_DELETE_WINDOW, as a window manager's close does

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

struct Found {
    Window id;
    XWindowAttributes attributes;
};

std::string windowName(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    for (Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            std::string name(reinterpret_cast<char*>(data), count);
            XFree(data);
            if (format == 8 && !name.empty()) {
                return name;
            }
        }
    }
    return std::string();
}

std::optional<Found> find(Display* display, const std::string& name) {
    std::optional<Found> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && windowName(display, children[i]) == name) {
            found = Found{children[i], attributes};
        }
    }
    XFree(children);
    return found;
}

int waitFor(Display* display, const std::string& name, double seconds, bool gone) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::optional<Found> found = find(display, name);
        if (found && !gone) {
            std::printf("%lu %d %d %d %d\n", found->id, found->attributes.x, found->attributes.y,
                        found->attributes.width, found->attributes.height);
            return 0;
        }
        if (!found && gone) {
            return 0;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    return sent ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const bool waiting = (command == "wait" || command == "wait-gone") && argc == 4;
    if (!waiting && !(command == "close" && argc == 3)) {
        std::fprintf(stderr, "usage: x11_probe wait|wait-gone NAME SECONDS | close ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_probe: cannot open the display\n");
        return 2;
    }
    const int code = waiting ? waitFor(display, argv[2], std::atof(argv[3]), command == "wait-gone")
                             : close(display, std::strtoul(argv[2], nullptr, 10));
    XCloseDisplay(display);
    return code;
}
