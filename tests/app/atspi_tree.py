#!/usr/bin/python3
"""Reads a running program's widgets through the accessibility bus (AT-SPI), as a screen reader
does: the tests under Xvfb ask the program what it shows instead of guessing from pixels.

  atspi_tree.py bus        start the accessibility bus (before the program starts) and say where
  atspi_tree.py dump APP   one line per object of the application named APP: depth, role, name,
                           whether it is showing, and its extents on the screen (x y w h), tab-
                           separated; a name's line breaks are written as \\n. The rows of
                           tables, trees and lists are left out: only the first few children of a
                           table or tree are kept, its column headers among them.
Exit status 3 when APP is not (yet) on the bus."""
import sys

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
PROPERTIES = "org.freedesktop.DBus.Properties"
STATE_SHOWING = 25
LEAVES = ("table", "tree table", "tree", "list")
HEADERS = 12  # the children of a table or tree that may be its column headers


def a11y_bus():
    session = dbus.SessionBus()
    launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    return launcher.GetAddress(dbus_interface="org.a11y.Bus")


def dump(bus, name, path, depth, out):
    obj = bus.get_object(name, path, introspect=False)
    try:
        text = str(obj.Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES)).replace("\n", "\\n")
        role = str(obj.GetRoleName(dbus_interface=ACCESSIBLE))
        states = obj.GetState(dbus_interface=ACCESSIBLE)
        if role in LEAVES:
            # Never all of a table's children: a million rows would take minutes to list.
            count = int(obj.Get(ACCESSIBLE, "ChildCount", dbus_interface=PROPERTIES))
            children = [obj.GetChildAtIndex(i, dbus_interface=ACCESSIBLE)
                        for i in range(min(count, HEADERS))] if role != "list" else []
        else:
            children = obj.GetChildren(dbus_interface=ACCESSIBLE)
    except dbus.DBusException:
        return  # gone while it was read: a window closing
    showing = int(bool(states[0] & (1 << STATE_SHOWING)))
    try:
        x, y, w, h = obj.GetExtents(dbus.UInt32(0), dbus_interface=COMPONENT)
    except dbus.DBusException:
        x = y = w = h = -1
    out.append(f"{depth}\t{role}\t{text}\t{showing}\t{x} {y} {w} {h}")
    for child_name, child_path in children:
        dump(bus, child_name, child_path, depth + 1, out)


def main():
    if sys.argv[1:] == ["bus"]:
        print(a11y_bus())
        return 0
    if len(sys.argv) != 3 or sys.argv[1] != "dump":
        print(__doc__, file=sys.stderr)
        return 2
    bus = dbus.bus.BusConnection(a11y_bus())
    root = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                          introspect=False)
    for name, path in root.GetChildren(dbus_interface=ACCESSIBLE):
        app = bus.get_object(name, path, introspect=False)
        if str(app.Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES)) == sys.argv[2]:
            out = []
            dump(bus, name, path, 0, out)
            print("\n".join(out))
            return 0
    return 3


if __name__ == "__main__":
    sys.exit(main())
