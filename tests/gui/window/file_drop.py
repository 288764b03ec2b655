"""Drops files on a window by the drag-and-drop protocol of X, as a file manager does, through the
X library itself, so that the window test needs no toolkit of its own."""
import ctypes
import ctypes.util
import time
from urllib.parse import quote
from window.harness import deadline, sleep

X = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("request", SelectionRequest),
                ("pad", ctypes.c_long * 24)]


X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XCreateSimpleWindow.restype = ctypes.c_ulong
X.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
X.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
X.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
X.XPending.argtypes = [ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XCloseDisplay.argtypes = [ctypes.c_void_p]
X.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


def drop_files(display_name, target, x, y, paths, seconds=10):
    """Drops `paths` on the window `target` at the screen point (x, y), as a file manager would
    by the drag-and-drop protocol of X. Returns whether the target took the drop."""
    dpy = X.XOpenDisplay(display_name.encode())
    atom = lambda name: X.XInternAtom(dpy, name.encode(), 0)
    source = X.XCreateSimpleWindow(dpy, X.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
    uri_list, selection = atom("text/uri-list"), atom("XdndSelection")
    X.XSetSelectionOwner(dpy, selection, source, 0)
    payload = "".join("file://" + quote(str(p)) + "\r\n" for p in paths).encode()

    def send(kind, *values):
        event = Event()
        event.client.type, event.client.window = 33, target
        event.client.message_type, event.client.format = atom(kind), 32
        event.client.l[0] = source
        for k, value in enumerate(values, start=1):
            event.client.l[k] = value
        X.XSendEvent(dpy, target, 0, 0, ctypes.byref(event))
        X.XFlush(dpy)

    send("XdndEnter", 5 << 24, uri_list)
    send("XdndPosition", 0, (x << 16) | y, 0, atom("XdndActionCopy"))
    accepted = finished = False
    dropped = False
    end = deadline(seconds)
    while time.time() < end and not finished:
        while X.XPending(dpy):
            event = Event()
            X.XNextEvent(dpy, ctypes.byref(event))
            if event.type == 33:
                kind = event.client.message_type
                if kind == atom("XdndStatus"):
                    accepted = bool(event.client.l[1] & 1)
                    if accepted and not dropped:
                        send("XdndDrop", 0, 0)
                        dropped = True
                elif kind == atom("XdndFinished"):
                    finished = True
            elif event.type == 30:
                request = event.request
                X.XChangeProperty(dpy, request.requestor, request.property, uri_list, 8, 0,
                                  payload, len(payload))
                reply = Event()
                notify = SelectionNotify.from_buffer(reply)
                notify.type, notify.requestor = 31, request.requestor
                notify.selection, notify.target = request.selection, request.target
                notify.property, notify.time = request.property, request.time
                X.XSendEvent(dpy, request.requestor, 0, 0, ctypes.byref(reply))
                X.XFlush(dpy)
        sleep(0.05)
    if not dropped:
        send("XdndLeave", 0)
    X.XDestroyWindow(dpy, source)
    X.XCloseDisplay(dpy)
    return accepted and finished


