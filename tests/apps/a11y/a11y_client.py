#!/usr/bin/env python3
# The accessibility client: starts the accessibility bus in this (private) D-Bus session, enables
# it as a screen reader would, starts the program and reads it over AT-SPI as a screen reader
# does: the tree of the demo's form, text and caret after typing with xdotool, the events of
# typing, Backspace, selecting and pasting, a key listener hearing keys and keeping one, the
# login dialog's controls clicked through their actions, a password edit, a read-only bound edit,
# text refused where typing is, combining marks and right-to-left offsets, extents at a scaled
# resolution, a program joining the bus when it is enabled after its start; and, when Orca is
# installed, Orca reading the focused edit.
#
# Usage: a11y_client.py APP AT-SPI-BUS-LAUNCHER   (inside dbus-run-session, with $DISPLAY)
# Every wait polls until its condition holds or its deadline passes; nothing sleeps to decide.
import os
import shutil
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

APP, LAUNCHER = sys.argv[1], sys.argv[2]
DPI = 144  # the screen's resolution: the checks form, designed at 96, shows 1.5 times as large
failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def pump():
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass


def wait_for(cond, what, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        pump()
        try:
            value = cond()
        except Exception:  # the object may not be there yet
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            check(False, "in time: " + what)
            return None
        time.sleep(0.02)


# ---- the accessibility bus, enabled ----
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"])


def name_owned():
    r = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", ("org.a11y.Bus",)), None, Gio.DBusCallFlags.NONE, 1000, None)
    return r.unpack()[0]


if not wait_for(name_owned, "the accessibility bus"):
    sys.exit(1)


def set_status(on, names=("IsEnabled",)):
    for name in names:
        session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                          GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", on))), None,
                          Gio.DBusCallFlags.NONE, 1000, None)


set_status(True)

import pyatspi  # noqa: E402  (after the bus: it connects on first use)

events = []


def on_event(e):
    events.append((e.type, e.source, e.detail1, e.detail2, e.any_data))


pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert", "object:text-changed:delete",
                                       "object:text-caret-moved", "object:text-selection-changed",
                                       "object:state-changed:focused", "object:state-changed:checked")

work = tempfile.mkdtemp()
# Orca, when installed, reads along; its speech goes to its debug file as "SPEECH OUTPUT:" lines.
orca = None
orca_log = os.path.join(work, "orca.out")


def orca_said(*parts):
    try:
        with open(orca_log, errors="replace") as f:
            return any("SPEECH OUTPUT:" in line and all(p in line for p in parts) for line in f)
    except OSError:
        return False


if shutil.which("orca"):
    orca = subprocess.Popen(["orca", "--replace", "-u", os.path.join(work, "orca-prefs"), "--debug-file", orca_log],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: any(a is not None and a.name == "orca" for a in pyatspi.Registry.getDesktop(0)),
             "Orca on the bus", 60)
else:
    print("skip: Orca reading along (no orca)")

env = dict(os.environ, QIV_DPI=str(DPI))
app = subprocess.Popen([APP, os.path.join(work, "a11y.db")], env=env)


def apps():
    return [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == os.path.basename(APP)]


def find_app():
    found = apps()
    return found[0] if found else None


def frame(app_acc, name):
    for f in app_acc:
        if f.getRole() == pyatspi.ROLE_FRAME and f.name == name:
            return f
    return None


def child(parent, name):
    for c in parent:
        if c.name == name:
            return c
    return None


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, -1)


def x_windows(title):
    return subprocess.run(["xdotool", "search", "--name", "^" + title + "$"], capture_output=True, text=True).stdout.split()


def x_geometry(title):
    ids = x_windows(title)
    if not ids:
        return None
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], capture_output=True, text=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    return (int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"]))


def click(acc):
    x, y, w, h = extents(acc)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def key(*names):
    subprocess.run(["xdotool", "key"] + list(names), check=True)


def received(acc, kinds):
    out = []
    for (t, s, d1, d2, data) in events:
        if s != acc or not any(t.startswith(k) for k in kinds):
            continue
        text = t.startswith("object:text-changed")
        out.append((t.split(":", 2)[-1] if text else t.split(":")[1], d1, d2, data if text else None))
    return out


try:
    a = wait_for(find_app, "the program on the bus")
    demo = a and wait_for(lambda: frame(a, "TOrvixEdit demo"), "the demo's frame")
    checks = a and wait_for(lambda: frame(a, "Accessibility checks"), "the checks frame")
    if not (a and demo and checks):
        sys.exit(1)

    # ---- the demo's tree ----
    expected = [("Default look", pyatspi.ROLE_ENTRY), ("Focused colours", pyatspi.ROLE_ENTRY),
                ("Right-aligned", pyatspi.ROLE_ENTRY), ("Transparent", pyatspi.ROLE_ENTRY),
                ("Password", pyatspi.ROLE_PASSWORD_TEXT), ("name", pyatspi.ROLE_ENTRY),
                ("Other scripts", pyatspi.ROLE_ENTRY), ("Right to left", pyatspi.ROLE_ENTRY),
                ("Log in...", pyatspi.ROLE_PUSH_BUTTON), ("Data form...", pyatspi.ROLE_PUSH_BUTTON),
                ("", pyatspi.ROLE_CANVAS), ("", pyatspi.ROLE_CANVAS),
                ("Not logged in", pyatspi.ROLE_LABEL)]
    got = [(c.name, c.getRole()) for c in demo]
    check(got == expected, "the demo's children in tab order with roles and names: %s" % got)
    geometry = x_geometry("TOrvixEdit demo")
    check(geometry is not None and extents(demo) == geometry,
          "the frame's extents %s are the X window's %s" % (extents(demo), geometry))
    fx, fy, fw, fh = extents(demo)
    for c in demo:
        x, y, w, h = extents(c)
        check(fx <= x and fy <= y and x + w <= fx + fw and y + h <= fy + fh, "%r lies inside the frame" % c.name)
    plain = demo[0]
    px, py, pw, ph = extents(plain)
    check((px - fx, py - fy, pw) == (20, 20, 260) and ph > 0,
          "an edit's extents are the whole control where the form put it: %s" % (extents(plain),))
    states = plain.getState()
    for s in (pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE, pyatspi.STATE_VISIBLE, pyatspi.STATE_SHOWING,
              pyatspi.STATE_FOCUSABLE, pyatspi.STATE_EDITABLE, pyatspi.STATE_SINGLE_LINE):
        check(states.contains(s), "the edit is %s" % pyatspi.stateToString(s))
    check(demo[0].description == "Right-click for the edit menu", "the description is the short hint")

    # ---- typing, Backspace, selecting, pasting ----
    # The first edit has the focus from the start: the second one takes it, then the first again.
    for target in (demo[1], plain):
        del events[:]
        click(target)
        wait_for(lambda: target.getState().contains(pyatspi.STATE_FOCUSED), "the clicked edit focused")
        wait_for(lambda: any(t == "object:state-changed:focused" and s == target and d1 == 1
                             for (t, s, d1, d2, _) in events), "state-changed:focused for %r" % target.name)
    if orca:
        check(wait_for(lambda: orca_said("Focused colours", "entry", "Click me: focused colours"),
                       "Orca reading the focused edit", 30) is not None,
              "Orca says the focused edit's name, role and text")
    key("End")
    wait_for(lambda: plain.queryText().caretOffset == 12, "the caret at the end")
    del events[:]
    subprocess.run(["xdotool", "type", "--delay", "30", "xy"], check=True)
    wait_for(lambda: text_of(plain) == "Default lookxy", "the typed text")
    got = received(plain, ["object:text-changed", "object:text-caret-moved"])
    check(got == [("insert", 12, 1, "x"), ("text-caret-moved", 13, 0, None), ("insert", 13, 1, "y"),
                  ("text-caret-moved", 14, 0, None)], "typing: insert and caret events %s" % got)
    check(plain.queryText().caretOffset == 14, "the caret after typing")
    del events[:]
    key("BackSpace")
    wait_for(lambda: text_of(plain) == "Default lookx", "Backspace")
    wait_for(lambda: received(plain, ["object:text-caret-moved"]), "the caret after Backspace")
    got = received(plain, ["object:text-changed", "object:text-caret-moved"])
    check(got == [("delete", 13, 1, "y"), ("text-caret-moved", 13, 0, None)], "Backspace: %s" % got)
    del events[:]
    key("shift+Home")
    wait_for(lambda: plain.queryText().getNSelections() == 1, "the selection")
    check(plain.queryText().getSelection(0) == (0, 13), "selected 0..13: %s" % (plain.queryText().getSelection(0),))
    wait_for(lambda: received(plain, ["object:text-selection-changed"]), "text-selection-changed")
    if shutil.which("xclip"):
        del events[:]
        # xclip keeps the clipboard (in the foreground, -quiet) until it is ended below.
        clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clip.stdin.write(b"PQ")
        clip.stdin.close()
        wait_for(lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                        timeout=5).stdout == b"PQ", "the clipboard offered")
        key("ctrl+v")
        wait_for(lambda: text_of(plain) == "PQ", "the pasted text")
        wait_for(lambda: len(received(plain, ["object:text-changed"])) == 2, "the paste's events")
        got = received(plain, ["object:text-changed"])
        check(got == [("delete", 0, 13, "Default lookx"), ("insert", 0, 2, "PQ")], "paste: %s" % got)
        clip.terminate()
        clip.wait(10)
    else:
        print("skip: pasting (no xclip)")

    # ---- a screen reader's key listener: it hears the keys and may keep one ----
    keys = []

    def on_key(e):
        keys.append(("press" if e.type == pyatspi.KEY_PRESSED_EVENT else "release", e.event_string))
        return e.type == pyatspi.KEY_PRESSED_EVENT and e.event_string == "q"  # q is the listener's

    before = text_of(plain)
    pyatspi.Registry.registerKeystrokeListener(on_key, mask=0)
    subprocess.run(["xdotool", "type", "--delay", "30", "kq"], check=True)
    key("Return")
    wait_for(lambda: ("release", "Return") in keys, "the keys heard by the listener")
    pyatspi.Registry.deregisterKeystrokeListener(on_key, mask=0)
    check([k for k in keys if k[0] == "press"] == [("press", "k"), ("press", "q"), ("press", "Return")],
          "the listener hears each key pressed, by its text or its name: %s" % keys)
    check(text_of(plain) == before + "k", "the key the listener kept never reached the edit: %r" % text_of(plain))

    # ---- the login dialog: the standard controls, clicked through their action ----
    def roles(f):
        return [(c.name, c.getRole()) for c in f]

    login_button = child(demo, "Log in...")
    check(login_button.queryAction().getName(0) == "click", "the button's action is click")
    login_button.queryAction().doAction(0)
    login = wait_for(lambda: frame(a, "Log in"), "the login dialog's frame")
    if login:
        want = [("User name:", pyatspi.ROLE_ENTRY), ("Password:", pyatspi.ROLE_PASSWORD_TEXT),
                ("Remember me", pyatspi.ROLE_CHECK_BOX), ("OK", pyatspi.ROLE_PUSH_BUTTON),
                ("Cancel", pyatspi.ROLE_PUSH_BUTTON), ("User name:", pyatspi.ROLE_LABEL),
                ("Password:", pyatspi.ROLE_LABEL)]
        check(roles(login) == want, "the login dialog's children with roles and names: %s" % roles(login))
        remember = child(login, "Remember me")
        check(not remember.getState().contains(pyatspi.STATE_CHECKED), "the check box starts unchecked")
        del events[:]
        remember.queryAction().doAction(0)
        wait_for(lambda: remember.getState().contains(pyatspi.STATE_CHECKED), "the check box checked by its action")
        wait_for(lambda: any(t == "object:state-changed:checked" and s == remember and d1 == 1
                             for (t, s, d1, d2, _) in events), "state-changed:checked for the check box")
        child(login, "Cancel").queryAction().doAction(0)
        wait_for(lambda: frame(a, "Log in") is None, "the dialog gone after Cancel")
        wait_for(lambda: demo.getState().contains(pyatspi.STATE_ACTIVE), "the demo's frame active again")
        click(plain)
        wait_for(lambda: plain.getState().contains(pyatspi.STATE_FOCUSED), "the edit focused again")

    # ---- the password edit ----
    password = child(demo, "Password")
    check(text_of(password) == "******", "the password reads as its mask: %r" % text_of(password))
    click(password)
    wait_for(lambda: password.getState().contains(pyatspi.STATE_FOCUSED), "the password focused")
    key("End")
    del events[:]
    subprocess.run(["xdotool", "type", "z"], check=True)
    wait_for(lambda: received(password, ["object:text-changed"]), "the password's insert")
    got = received(password, ["object:text-changed"])
    check(got == [("insert", 6, 1, "*")], "typing in the password tells only a mask character: %s" % got)

    # ---- right to left ----
    rtl = child(demo, "Right to left")
    t = rtl.queryText()
    check(t.characterCount == 13, "right-to-left text counted in characters: %d" % t.characterCount)
    xs = [t.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)[0] for i in (0, 6, 11)]
    check(xs[0] > xs[1] > xs[2], "the first character read stands rightmost, digits leftmost: %s" % xs)

    # ---- the checks form: combining marks, limits, a read-only twin, a scaled form ----
    marks = child(checks, "Marks")
    t = marks.queryText()
    check(t.characterCount == 7, "combining marks count as characters: %d" % t.characterCount)
    check(t.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_CHAR)[1:] == (0, 2),
          "the mark belongs to its letter: %s" % (t.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_CHAR),))
    mx, my, mw, mh = extents(marks)
    check(mw == 300 and (mx, my) == (extents(checks)[0] + 15, extents(checks)[1] + 15),
          "the scaled form's edit is 1.5 times its design, where it scaled to: %s" % ((mx, my, mw, mh),))
    cx, cy, cw, ch = t.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
    check(mx <= cx and cx + cw <= mx + mw and my <= cy and cy + ch <= my + mh and cw > 0 and ch > 0,
          "a character's box lies in the text area: %s in %s" % ((cx, cy, cw, ch), (mx, my, mw, mh)))
    limited = child(checks, "Limited")
    limited.queryEditableText().insertText(2, "cdef", 4)
    wait_for(lambda: text_of(limited) != "ab", "the limited edit's insertion")
    check(text_of(limited) == "abcd", "MaxLength holds for inserted text: %r" % text_of(limited))
    locked = child(checks, "name")
    s = locked.getState()
    check(s.contains(pyatspi.STATE_READ_ONLY) and not s.contains(pyatspi.STATE_EDITABLE),
          "the bound edit of a read-only table is read-only")
    locked.queryEditableText().setTextContents("pear")
    locked.queryEditableText().insertText(0, "x", 1)
    pump()
    check(text_of(locked) == "apple", "the read-only twin refuses text: %r" % text_of(locked))

    # ---- a screen reader turned on after the program started ----
    if orca:
        orca.terminate()
        orca.wait(10)
        orca = None
    set_status(False, ("IsEnabled", "ScreenReaderEnabled"))
    late = subprocess.Popen([APP, os.path.join(work, "late.db")], env=env)
    try:
        wait_for(lambda: len(x_windows("TOrvixEdit demo")) == 2, "the second program's window")
        check(len(apps()) == 1, "a program started with the bus disabled is not on it")
        set_status(True)
        check(wait_for(lambda: len(apps()) == 2, "the second program on the bus") is not None,
              "the program joins the bus once it is enabled")
    finally:
        late.terminate()
        late.wait(10)
finally:
    if orca:
        orca.terminate()
        orca.wait(10)
    app.terminate()
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()
    launcher.terminate()
    launcher.wait(10)
    shutil.rmtree(work, ignore_errors=True)

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
