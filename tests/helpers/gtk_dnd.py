#!/usr/bin/python3
# A GTK 3 peer for the drag-and-drop tests, as a desktop program would be.
#   gtk_dnd.py source X Y URI...  a window at X,Y whose area drags the URIs
#                                  out as text/uri-list (copy)
#   gtk_dnd.py target X Y OUT      a window at X,Y that takes text/uri-list
#                                  drops and writes what arrived to OUT
# Each prints "ready" once its window is mapped, and "status accepted" /
# "status refused" (source) or "motion" (target) as the drag goes, so the
# test waits for what happened rather than for a time.
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(text):
    print(text, flush=True)


def window(title, x, y):
    w = Gtk.Window(title=title)
    w.set_default_size(200, 150)
    w.move(x, y)
    w.connect("destroy", Gtk.main_quit)
    w.connect("map-event", lambda *a: say("ready"))
    return w


def source(x, y, uris):
    w = window("dnd source", x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag me"))
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                         Gdk.DragAction.COPY)

    def get(_widget, _context, data, _info, _time):
        data.set_uris(uris)

    def begin(_widget, context):
        # The target's XdndStatus, as the source sees it.
        context.connect("action-changed", lambda _c, action: say("status %s" % ("accepted" if action else "refused")))
        say("drag began")

    def end(_widget, context):
        say("drag ended")

    def failed(_widget, _context, result):
        say("drag failed %d" % int(result))
        return True

    area.connect("drag-begin", begin)
    area.connect("drag-data-get", get)
    area.connect("drag-end", end)
    area.connect("drag-failed", failed)
    w.add(area)
    w.show_all()


def target(x, y, out):
    w = window("dnd target", x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drop here"))
    area.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)

    def motion(_widget, _context, _x, _y, _time):
        say("motion")
        return False  # DestDefaults.ALL answers the status

    def received(_widget, context, _x, _y, data, _info, time):
        uris = data.get_uris() or []
        tmp = out + ".part"
        with open(tmp, "w", encoding="utf-8") as f:
            for uri in uris:
                f.write(uri + "\n")
        os.rename(tmp, out)
        say("received %d" % len(uris))

    area.connect("drag-motion", motion)
    area.connect("drag-data-received", received)
    w.add(area)
    w.show_all()


def main():
    mode, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if mode == "source":
        source(x, y, sys.argv[4:])
    else:
        target(x, y, sys.argv[4])
    GLib.timeout_add_seconds(120, Gtk.main_quit)  # never outlives a test that lost it
    Gtk.main()


if __name__ == "__main__":
    main()
