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
GOAL_PER_100MB = 0.45
TIMEOUT = 60.0
POLL = 0.002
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
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", SCREEN, "-nolisten", "tcp"],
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


def find_role(node, role, depth=0):
    if node is None or depth > 6:
        return None
    if node.getRole() == role:
        return node
    for i in range(node.childCount):
        found = find_role(node.getChildAtIndex(i), role, depth + 1)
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
    start = time.monotonic()
    child = subprocess.Popen([program, data], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        table = None
        filled = None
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
                            table = find_role(app, pyatspi.ROLE_TABLE)
                elif filled is None:
                    if table.queryTable().nRows == rows:
                        filled = now - start
                else:
                    x, y, width, height = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    # The first rows: what the user sees first.
                    band = min(height, 60)
                    if width > 0 and band > 0 and dark_pixels(display, x, y, width, band) > 200:
                        return filled, now - start
            except Exception:
                # The tree changes while the window is being built.
                table = table if filled is not None else None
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
        painted = []
        filled = []
        for _ in range(runs):
            f, p = one_launch(program, data, rows, env, pyatspi, display)
            filled.append(f)
            painted.append(p)
        goal = GOAL_PER_100MB * megabytes / 100
        goal_text = "goal <= %.2f (%.2f s per 100 MB)" % (goal, GOAL_PER_100MB)
        what = "launch to a filled, painted table, %d rows" % rows
        figure(what + ", median of %d" % runs, statistics.median(painted), "s", goal_text,
               statistics.median(painted) <= goal)
        figure(what + ", best", min(painted), "s", "", True)
        figure("launch to the table's rows on the accessibility bus, median", statistics.median(filled), "s", "",
               True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        bus.terminate()
        server.terminate()
        bus.wait()
        server.wait()


if __name__ == "__main__":
    main()
