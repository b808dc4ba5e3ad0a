# Launch to a filled, painted table, seen from outside the program as a
# screen reader sees it: the real tabrix starts on the file under Xvfb, and
# the clock stops when its table reports every row of the file over the
# accessibility bus (AT-SPI) and the table's first screen on the display
# shows text. Nothing in the program is told that it is measured.
#
#   bench_launch.py <tabrix> <data.csv> [runs]
#
# Runs in a display and a session bus of its own. The program runs from a
# copy of its folder (the executable and lang/) whose settings.cfg turns the
# start-up version check off. Prints the median and the best of the runs;
# exits non-zero when the table never fills or shows no text.

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 9
# The goals for the generated files; another file is held to the larger
# file's pace.
GOAL_BY_ROWS = {1000000: 0.25, 10000000: 0.8}
GOAL_PER_100MB = 0.075
TIMEOUT = 60.0
POLL = 0.002
PLACE_AGAIN = 0.05
INSET = 4
# A few rows of text; the focus frame of an empty current cell is far less.
TEXT_PIXELS = 1000
SCREEN = "1280x1024x24"
DARK = bytes(range(96))


def fail(what):
    print("bench_launch: WRONG RESULT: " + what, file=sys.stderr)
    sys.exit(1)


def figure(name, value, unit, goal, met):
    line = "%-58s %10.3f %-5s %s" % (name, value, unit, goal)
    if goal:
        line += "  [ok]" if met else "  [BELOW GOAL]"
    print(line, flush=True)


def start_display():
    # A white root window: where the program's window is not yet mapped, the
    # display shows nothing that passes for text.
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", SCREEN, "-wr", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def start_session_bus():
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = bus.stdout.readline().decode().strip()
    if not address:
        fail("no session bus")
    return bus, address


def program_copy(tabrix, folder):
    # A portable copy: settings.cfg, and the languages, beside the executable.
    shutil.copy2(tabrix, os.path.join(folder, "tabrix"))
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(tabrix)), "lang"), os.path.join(folder, "lang"))
    with open(os.path.join(folder, "settings.cfg"), "wb") as f:
        f.write(b"[Settings]\r\nUpdateCheck=0\r\n")
    return os.path.join(folder, "tabrix")


def find_table(pyatspi, node, depth=0):
    # The grid sits in the window beside the menus; their hundreds of items
    # are not walked, so that the search costs the program little.
    if node is None or depth > 4:
        return None
    role = node.getRole()
    if role == pyatspi.ROLE_TABLE:
        return node
    if role in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_TOOL_BAR, pyatspi.ROLE_STATUS_BAR):
        return None
    for i in range(node.childCount):
        found = find_table(pyatspi, node.getChildAtIndex(i), depth + 1)
        if found is not None:
            return found
    return None


def dark_pixels(display, x, y, width, height):
    # Text is drawn in the font colour (black); the row colours and the grid
    # lines are light.
    from Xlib import X
    image = display.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    # The green byte of each pixel stands for its brightness; those below
    # 96 are counted by deleting them.
    green = bytes(image.data)[1::4]
    return len(green) - len(green.translate(None, DARK))


def one_launch(program, data, rows, env, pyatspi, display):
    """Seconds from the start of the program to its table showing text on
    the display while holding every row of the file."""
    start = time.monotonic()
    child = subprocess.Popen([program, data], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        table = None
        place = None
        placed = 0.0
        while True:
            now = time.monotonic()
            if now - start > TIMEOUT:
                fail("no filled table after %.0f s" % TIMEOUT)
            if child.poll() is not None:
                fail("tabrix ended with %d" % child.returncode)
            try:
                if table is None:
                    for i in range(desktop.childCount):
                        app = desktop.getChildAtIndex(i)
                        if app is not None and app.get_process_id() == child.pid:
                            table = find_table(pyatspi, app)
                elif place is None or now - placed > PLACE_AGAIN:
                    # Where the table is on the screen, asked again now and
                    # then in case the window moves when it is mapped.
                    place = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    placed = now
                else:
                    # The display is watched, which costs the program nothing;
                    # the program is asked only once its table shows text.
                    # The first rows, inside the frame.
                    x, y, width, height = place
                    band = min(height, 64) - 2 * INSET
                    if width > 2 * INSET and band > 0 and \
                            dark_pixels(display, x + INSET, y + INSET, width - 2 * INSET, band) > TEXT_PIXELS and \
                            table.queryTable().nRows == rows:
                        return now - start
            except Exception:
                # The tree changes while the window is being built.
                table = None
                place = None
            time.sleep(POLL)
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(30)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def main():
    if len(sys.argv) not in (3, 4):
        print("usage: bench_launch.py <tabrix> <data.csv> [runs]", file=sys.stderr)
        sys.exit(2)
    tabrix, data = sys.argv[1], os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else RUNS
    with open(data + ".expect") as f:
        rows = int(f.read().split()[0])
    megabytes = os.path.getsize(data) / 1e6

    server, display_name = start_display()
    bus, address = start_session_bus()
    folder = tempfile.mkdtemp(prefix="bench_launch.")
    try:
        os.environ["DISPLAY"] = display_name
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        import dbus
        # What a screen reader does when it starts: the programs then serve
        # their widgets on the accessibility bus.
        status = dbus.Interface(dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus"),
                                "org.freedesktop.DBus.Properties")
        status.Set("org.a11y.Status", "IsEnabled", dbus.Boolean(True))
        status.Set("org.a11y.Status", "ScreenReaderEnabled", dbus.Boolean(True))
        import pyatspi
        from Xlib import display as xdisplay
        display = xdisplay.Display(display_name)

        program = program_copy(tabrix, folder)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        painted = [one_launch(program, data, rows, env, pyatspi, display) for _ in range(runs)]
        goal = GOAL_BY_ROWS.get(rows, GOAL_PER_100MB * megabytes / 100)
        goal_text = "goal <= %.2f" % goal
        what = "launch to a filled, painted table, %d rows" % rows
        figure(what + ", median of %d" % runs, statistics.median(painted), "s", goal_text,
               statistics.median(painted) <= goal)
        figure(what + ", best", min(painted), "s", "", True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        bus.terminate()
        server.terminate()
        bus.wait()
        server.wait()


if __name__ == "__main__":
    main()
