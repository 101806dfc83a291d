// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace ostrel::readme {

namespace {

// A window may go between being listed and being asked about; that is no
// reason to end the test, which Xlib's own handler would do.
int PassOver(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Reads the window's type list, in the order the program set it. A missing property, one not made
// of atoms or a window already gone all give an empty list, which Describe takes as "no type
// stated".
std::vector<Atom> Types(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> types;
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    if (XGetWindowProperty(display, window, property, 0, 32, False, XA_ATOM, &type, &format, &count, &left, &data)
            == Success
        && data && format == 32) {
        // Xlib hands back format 32 items as C longs, even where a long has 64 bits, so they can
        // be read directly as Atom.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        types.assign(atoms, atoms + count);
    }
    if (data)
        XFree(data);
    return types;
}

bool Has(const std::vector<Atom>& types, Display* display, const char* name)
{
    const Atom wanted = XInternAtom(display, name, False);
    for (const Atom type : types)
        if (type == wanted)
            return true;
    return false;
}

// Reads WM_NAME; a window without one gets an empty title.
std::string TitleOf(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

}  // namespace

// Owns the display connection and closes it when destroyed. It must be given an open display, so
// the constructor of XWindows checks for null first.
struct XWindows::Connection {
    explicit Connection(Display* opened) : X(opened) { }
    ~Connection() { XCloseDisplay(X); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* X;
};

XWindows::XWindows(const std::string& display)
{
    // The handler applies to the whole process, not just to this connection.
    XSetErrorHandler(PassOver);
    Display* opened = XOpenDisplay(display.c_str());
    if (!opened)
        throw std::runtime_error("cannot connect to the X display " + display);
    connection_ = std::make_unique<Connection>(opened);
}

// Defined here because unique_ptr needs the complete Connection to delete it.
XWindows::~XWindows() = default;

TopWindow XWindows::Describe(unsigned long window)
{
    TopWindow described{window, TitleOf(connection_->X, window)};
    const std::vector<Atom> types = Types(connection_->X, window);
    Window owner = None;
    const bool transient = XGetTransientForHint(connection_->X, window, &owner) != 0;
    // A stated type decides; only without one does the transient hint choose between dialog and
    // main window. A window that states just a splash type is therefore neither, even if it is
    // transient.
    described.Dialog = Has(types, connection_->X, "_NET_WM_WINDOW_TYPE_DIALOG") || (types.empty() && transient);
    described.Main = Has(types, connection_->X, "_NET_WM_WINDOW_TYPE_NORMAL") || (types.empty() && !transient);
    return described;
}

std::vector<TopWindow> XWindows::Shown()
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<TopWindow> shown;
    if (XQueryTree(connection_->X, DefaultRootWindow(connection_->X), &root, &parent, &children, &count) == 0)
        return shown;
    for (unsigned int i = 0; i < count; ++i) {
        // A window that went after the listing fails the attribute query and is left out. Menus
        // and tooltips usually set override_redirect, which keeps them out too.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(connection_->X, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && !attributes.override_redirect)
            shown.push_back(Describe(children[i]));
    }
    if (children)
        XFree(children);
    return shown;
}

void XWindows::Close(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection_->X, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_->X, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent(connection_->X, window, False, NoEventMask, &event);
    // Sending only queues the request; without the flush it could wait in Xlib's buffer until a
    // later call. Nothing here waits for the window to close.
    XFlush(connection_->X);
}

}  // namespace ostrel::readme
