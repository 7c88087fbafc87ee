#!/usr/bin/python3
# A GTK 3 peer for the drag-and-drop tests, as a desktop program would be.
#   gtk_dnd.py source X Y URI...  a window at X,Y whose area drags the URIs
#                                  out as text/uri-list (copy)
#   gtk_dnd.py target X Y OUT      a window at X,Y that takes text/uri-list
#                                  drops and writes what arrived to OUT
#   gtk_dnd.py asking X Y OUT      the same, but as a file manager does it:
#                                  it asks for the files while they are
#                                  dragged over it and refuses until it has them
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


def drop_area(title, x, y):
    w = window(title, x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drop here"))
    w.add(area)
    return w, area


def write_uris(out, uris):
    tmp = out + ".part"
    with open(tmp, "w", encoding="utf-8") as f:
        for uri in uris:
            f.write(uri + "\n")
    os.rename(tmp, out)
    say("received %d" % len(uris))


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
    w, area = drop_area("dnd target", x, y)
    area.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)

    def motion(_widget, _context, _x, _y, _time):
        say("motion")
        return False  # DestDefaults.ALL answers the status

    def received(_widget, _context, _x, _y, data, _info, _time):
        write_uris(out, data.get_uris() or [])

    area.connect("drag-motion", motion)
    area.connect("drag-data-received", received)
    w.show_all()


def asking(x, y, out):
    w, area = drop_area("dnd asking target", x, y)
    area.drag_dest_set(0, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)
    state = {"uris": None, "dropping": False}
    target = Gdk.Atom.intern("text/uri-list", False)

    def motion(widget, context, _x, _y, time):
        say("motion")
        if state["uris"] is None:
            widget.drag_get_data(context, target, time)
            Gdk.drag_status(context, 0, time)
        else:
            Gdk.drag_status(context, Gdk.DragAction.COPY if state["uris"] else 0, time)
        return True

    def drop(widget, context, _x, _y, time):
        state["dropping"] = True
        widget.drag_get_data(context, target, time)
        return True

    def received(_widget, context, _x, _y, data, _info, time):
        uris = data.get_uris() or []
        if not state["dropping"]:
            state["uris"] = uris
            say("looked at %d" % len(uris))
            Gdk.drag_status(context, Gdk.DragAction.COPY if uris else 0, time)
            return
        write_uris(out, uris)
        Gtk.drag_finish(context, bool(uris), False, time)

    def leave(_widget, _context, _time):
        if not state["dropping"]:
            state["uris"] = None

    area.connect("drag-motion", motion)
    area.connect("drag-drop", drop)
    area.connect("drag-data-received", received)
    area.connect("drag-leave", leave)
    w.show_all()


def main():
    mode, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if mode == "source":
        source(x, y, sys.argv[4:])
    elif mode == "asking":
        asking(x, y, sys.argv[4])
    else:
        target(x, y, sys.argv[4])
    GLib.timeout_add_seconds(120, Gtk.main_quit)  # never outlives a test that lost it
    Gtk.main()


if __name__ == "__main__":
    main()
