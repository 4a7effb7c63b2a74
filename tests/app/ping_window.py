#!/usr/bin/python3
"""Pings an X11 window the way a window manager does (_NET_WM_PING) while a step runs.

  ping_window.py WINDOW STOPFILE [LIMIT_MS]

Sends a ping to WINDOW (an X window id), waits for the program's answer on the root window,
and pings again, until the file STOPFILE exists. A program answers a ping only from its event
loop, so the longest wait is the longest time the window could not paint or take a message.
Prints the number of pings and the longest wait; exits 1 when a wait exceeded LIMIT_MS (200),
or when the program never answered at all.
"""
import ctypes
import ctypes.util
import os
import select
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def main():
    window, stop = int(sys.argv[1], 0), sys.argv[2]
    limit = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.2
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the display")
        return 1
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
    root = x11.XDefaultRootWindow(display)
    # The answer goes to the root window, to whoever listens for its changes of structure (Qt
    # sends it so; window managers take it as the redirector of the root's children).
    x11.XSelectInput(display, root, STRUCTURE_NOTIFY_MASK)
    fd = x11.XConnectionNumber(display)
    pings, longest, stamp = 0, 0.0, 1
    while not os.path.exists(stop):
        event = Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = protocols
        event.client.format = 32
        event.client.l[0], event.client.l[1], event.client.l[2] = ping, stamp, window
        sent = time.monotonic()
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        answered = False
        while not answered:
            waited = time.monotonic() - sent
            if waited > 10:
                print(f"no answer to ping {stamp} within 10 s")
                return 1
            if not x11.XPending(display):
                select.select([fd], [], [], 0.05)
                continue
            reply = Event()
            x11.XNextEvent(display, ctypes.byref(reply))
            answered = (reply.type == CLIENT_MESSAGE and reply.client.l[0] == ping
                        and reply.client.l[1] == stamp)
        longest = max(longest, time.monotonic() - sent)
        pings += 1
        stamp += 1
        time.sleep(0.02)
    print(f"{pings} pings, the longest answer {longest * 1000:.0f} ms")
    if pings == 0:
        return 1
    return 0 if longest <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
