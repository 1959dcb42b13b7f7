"""Drives the program with its standard input and output on a terminal (a pty), as a user
at a console does, for tests/e2e/menu_terminal.sh: the space bar goes to the window through
xdotool, the keys of the menu to the terminal. DISPLAY names the X server to use.

    menu_terminal.py PROGRAM RUN_DIR TRANSCRIPT STDERR WINDOW_TITLE

Exits 0 when every check passes; otherwise writes one line saying which failed, exit 1.
"""
import os
import re
import subprocess
import sys
import threading
import time

program, run_dir, transcript_path, stderr_path, title = sys.argv[1:6]

INTRO = b"'help' to see a list of commands or 'exit' to resume execution"
PROMPT = b"Command: "
RESUMING = b"Resuming Simulation..."
HELP_LINE = b"exit      -    Exits the command menu and resumes the simulation."
BALL_TITLE = b"Ball position..."
# A frame-rate line as the terminal shows it (the terminal turns each line end into \r\n).
FRAME_LINE = re.compile(rb"^(-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?|inf|nan)\r?$", re.M)

master, slave = os.openpty()
with open(stderr_path, "wb") as err:
    proc = subprocess.Popen([program], cwd=run_dir, stdin=slave, stdout=slave, stderr=err,
                            start_new_session=True)
os.close(slave)

output = bytearray()
lock = threading.Lock()


def pump():
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:
            return
        if not data:
            return
        with lock:
            output.extend(data)


threading.Thread(target=pump, daemon=True).start()


def text():
    with lock:
        return bytes(output)


def fail(why):
    with open(transcript_path, "wb") as f:
        f.write(text())
    print("FAIL: " + why, file=sys.stderr)
    proc.kill()
    proc.wait()
    sys.exit(1)


def wait_until(what, check, seconds=20):
    deadline = time.monotonic() + seconds
    while not check():
        if proc.poll() is not None:
            fail(f"the program ended (status {proc.returncode}) while waiting for {what}")
        if time.monotonic() > deadline:
            fail(f"no {what} within {seconds} s")
        time.sleep(0.05)


def frames_after(offset):
    return len(FRAME_LINE.findall(text()[offset:]))


def window():
    found = []

    def search():
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                           capture_output=True, text=True)
        found[:] = r.stdout.split()
        return len(found) == 1

    wait_until("window", search, 30)
    return found[0]


def space(win):
    subprocess.run(["xdotool", "key", "--window", win, "space"], stderr=subprocess.DEVNULL,
                   check=True)


def type_text(data):
    os.write(master, data)


# Opens the menu and waits for its prompt; returns where its output begins.
def open_menu(win, openings):
    space(win)
    wait_until(f"menu opening {openings}", lambda: text().count(INTRO) == openings)
    start = text().rfind(INTRO)
    wait_until(f"prompt of opening {openings}", lambda: PROMPT in text()[start:])
    return start


def closed_and_running(openings):
    wait_until(f"'{RESUMING.decode()}' number {openings}",
               lambda: text().count(RESUMING) == openings)
    after = text().rfind(RESUMING)
    wait_until(f"frames after closing {openings}", lambda: frames_after(after) >= 5)


wait_until("first frames", lambda: frames_after(0) >= 20, 40)
win = window()

# 1. A Ctrl-D at the prompt closes the menu as "exit" does; the next opening reads again:
# it stays open, answers "help", and closes at "exit".
open_menu(win, 1)
type_text(b"\x04")
closed_and_running(1)
start = open_menu(win, 2)
time.sleep(0.5)
if text().count(RESUMING) != 1:
    fail("after a Ctrl-D the next opening closed at once, without reading")
type_text(b"help\n")
wait_until("help after a Ctrl-D", lambda: HELP_LINE in text()[start:])
type_text(b"exit\n")
closed_and_running(2)

# 2. A Ctrl-D in the middle of a command ("ball", at the second number) too. (The terminal
# hands a line over at its end: a Ctrl-D after "1 " would hand over "1 ", not end it.)
start = open_menu(win, 3)
type_text(b"ball 1\n")
wait_until("the ball's second prompt",
           lambda: BALL_TITLE in text()[start:] and b"y: " in text()[start:])
type_text(b"\x04")
closed_and_running(3)
start = open_menu(win, 4)
time.sleep(0.5)
if text().count(RESUMING) != 3:
    fail("after a Ctrl-D inside 'ball' the next opening closed at once")
type_text(b"exit\n")
closed_and_running(4)

# 3. What is typed while the simulation runs, whole lines and a line begun, is not read
# as commands when the menu opens.
type_text(b"ball\ncamera\ntri")
time.sleep(0.3)
start = open_menu(win, 5)
type_text(b"exit\n")
# (A menu that read "ball" asks for numbers and refuses "exit": it says so at once.)
wait_until("the menu's close", lambda: text().count(RESUMING) == 5 or BALL_TITLE in text()[start:])
if BALL_TITLE in text()[start:]:
    fail("text typed while the simulation ran was read as commands ('ball')")
closed_and_running(5)
menu = text()[start:]
if BALL_TITLE in menu or b"Camera position..." in menu or b"Unrecognized command" in menu:
    fail("text typed while the simulation ran was read as commands")

# 4. Words typed after the "exit" of one opening, on its line, are not read by the next.
start = open_menu(win, 6)
type_text(b"help exit ball\n")
closed_and_running(6)
start = open_menu(win, 7)
type_text(b"exit\n")
wait_until("the menu's close", lambda: text().count(RESUMING) == 7 or BALL_TITLE in text()[start:])
if BALL_TITLE in text()[start:]:
    fail("a word left on the line of an earlier 'exit' was read at the next opening")
closed_and_running(7)

if proc.poll() is not None:
    fail(f"the program ended (status {proc.returncode})")
with open(transcript_path, "wb") as f:
    f.write(text())
proc.terminate()
proc.wait()
print(f"seven openings on a terminal, {len(FRAME_LINE.findall(text()))} frame lines")
