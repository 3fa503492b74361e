#!/usr/bin/env python3
"""The window figures of the app, in one run under Xvfb:

- start to the first presented frame (process start to the end of the first SDL_RenderPresent),
- CPU over 10 s idle on the main menu (every thread, GL driver's included), the frames presented
  then, the resident memory and the threads,
- exit after SIGTERM while a web request is pending (the probe of an Install tap, held open by a
  local server that never answers),
- exit after a click on Decline on the policy screen (xdotool), with the start's requests pending,
- the first present side by side with bench/bare_start's window mode (the same window and
  renderer, one frame of rectangles): what the display and the GL driver cost by themselves.

Usage: xvfb-run -a -s "-screen 0 1280x2000x24" bench/window_bench.py build/release [APP ARGS...]
The present probe (bench/present_probe.cpp, preloaded) records each present's time.
"""
import os, signal, socket, subprocess, sys, tempfile, threading, time

build = sys.argv[1]
extra = sys.argv[2:]
app = os.path.join(build, "addon-showcase")
probe = os.path.join(build, "bench", "libpresent_probe.so")
work = tempfile.mkdtemp()
presents_file = os.path.join(work, "presents")

# A server that accepts and never answers: every request to it stays pending.
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
port = server.getsockname()[1]
held = []
def hold():
    while True:
        try:
            conn, _ = server.accept()
        except OSError:
            return
        held.append(conn)
threading.Thread(target=hold, daemon=True).start()

script = os.path.join(work, "menu.script")
with open(script, "w") as f:
    f.write("wait 0.5\ntap @PrivacyPolicyScreen.okBtn\nwait 12\n"
            "expect-visible @WindowsManager.mainMenuScreen\n"
            "wait 11\ntap @StartMenu.installBtnManual\nwait 100000\n")

def cpu_by_thread(pid):
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
            threads[(tid, name)] = int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0])
        except OSError:
            pass
    return threads

def cpu_ns(pid):
    return sum(cpu_by_thread(pid).values())

def events(kind):
    try:
        lines = [line.split() for line in open(presents_file)]
    except OSError:
        return []
    return [int(t) for k, t in lines if k == kind]

def presents():
    return events("present")

def status(pid, key):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(key + ":"):
            return line.split(":", 1)[1].strip()
    return "?"

env = dict(os.environ, LD_PRELOAD=probe, PRESENT_PROBE_FILE=presents_file)
args = [app, "--data-dir", os.path.join(work, "data"), "--script", script,
        "--set", f"InternetHelper.probeHost=127.0.0.1:{port}",
        "--set", f"AdmobKeysLoader.configUrl=http://127.0.0.1:{port}/keys.json", *extra]
start = time.monotonic_ns()
proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "err"), "w"))
while not presents() and proc.poll() is None and time.monotonic_ns() - start < 10e9:
    time.sleep(0.001)
first = presents()
if not first:
    sys.exit(f"no frame presented; stderr: {open(os.path.join(work, 'err')).read()}")
def since(t):
    return (t - start) / 1e6
video, window, renderer = events("video-start"), events("window-start"), events("renderer-start")
print(f"start to first presented frame: {since(first[0]):.1f} ms")
if video and window and renderer:
    v1, w1, r1 = events("video-end")[0], events("window-end")[0], events("renderer-end")[0]
    print(f"  of that: process start to SDL's video start {since(video[0]):.1f} ms (loading "
          f"libraries, command line, web and stand-ins), video start {(v1 - video[0]) / 1e6:.1f} "
          f"ms (display connection), to the window {(window[0] - v1) / 1e6:.1f} ms, the window "
          f"{(w1 - window[0]) / 1e6:.1f} ms, to the renderer {(renderer[0] - w1) / 1e6:.1f} ms, "
          f"the renderer (GL driver) {(r1 - renderer[0]) / 1e6:.1f} ms, then fonts, tables, scene "
          f"and the first frame {(first[0] - r1) / 1e6:.1f} ms")

# The main menu is up 12.5 s in; idle from 13.5 s to 23.5 s.
time.sleep(max(0, 13.5 - (time.monotonic_ns() - start) / 1e9))
by0 = cpu_by_thread(proc.pid)
c0, t0, p0 = sum(by0.values()), time.monotonic_ns(), len(presents())
threads = os.listdir(f"/proc/{proc.pid}/task")
names = {}
for tid in threads:
    name = open(f"/proc/{proc.pid}/task/{tid}/comm").read().strip()
    names[name] = names.get(name, 0) + 1
time.sleep(10)
by1 = cpu_by_thread(proc.pid)
c1, t1, p1 = sum(by1.values()), time.monotonic_ns(), len(presents())
print(f"idle on the main menu: {100 * (c1 - c0) / (t1 - t0):.2f} % of a core over "
      f"{(t1 - t0) / 1e9:.1f} s, {p1 - p0} frames presented")
busy = sorted(((by1[k] - by0.get(k, 0), k) for k in by1), reverse=True)
print("  by thread: " + ", ".join(f"{name} ({tid}) {100 * ns / (t1 - t0):.2f} %"
                                  for ns, (tid, name) in busy[:5]))
print(f"resident memory {status(proc.pid, 'VmRSS')}, peak {status(proc.pid, 'VmHWM')}; "
      f"{len(threads)} threads: " + ", ".join(f"{n} x{c}" for n, c in sorted(names.items())))

# Install is tapped 24 s in: its probe goes to the silent server and stays pending.
time.sleep(max(0, 25.0 - (time.monotonic_ns() - start) / 1e9))
open_requests = sum(1 for c in held if c.fileno() >= 0)
asked = time.monotonic_ns()
proc.send_signal(signal.SIGTERM)
code = proc.wait(timeout=30)
gone = time.monotonic_ns()
print(f"exit after SIGTERM with {open_requests} request(s) held open by the server: "
      f"{(gone - asked) / 1e6:.1f} ms, status {code}")

# Decline: a real click where the button is, timed from the click to the process's end.
os.unlink(presents_file)
proc = subprocess.Popen([app, "--data-dir", os.path.join(work, "data2"),
                         "--set", f"InternetHelper.probeHost=127.0.0.1:{port}",
                         "--set", f"AdmobKeysLoader.configUrl=http://127.0.0.1:{port}/keys.json",
                         *extra], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
while not presents() and proc.poll() is None:
    time.sleep(0.01)
time.sleep(1)
window = subprocess.run(["xdotool", "search", "--pid", str(proc.pid)], capture_output=True,
                        text=True).stdout.split()
if window:
    # The policy's decline button sits 54 pixels above the bottom of the 960-pixel window.
    subprocess.run(["xdotool", "mousemove", "--window", window[0], "270", "906"], check=True)
    clicked = time.monotonic_ns()
    subprocess.run(["xdotool", "click", "1"], check=True)
    code = proc.wait(timeout=30)
    print(f"exit after a click on Decline: {(time.monotonic_ns() - clicked) / 1e6:.1f} ms, "
          f"status {code}")
else:
    proc.kill()
    print("exit after Decline: no window found (is xdotool installed?)")

# Side by side, alternating: the app's first present against the bare program's.
scene = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scene.json")
bare = [os.path.join(build, "bench", "bare_start"), scene, "540x960", "window"]
def first_present_ms(cmd):
    if os.path.exists(presents_file):
        os.unlink(presents_file)
    began = time.monotonic_ns()
    run = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not presents() and time.monotonic_ns() - began < 10e9:
        time.sleep(0.001)
    shown = presents()
    if run.poll() is None:
        run.kill()
    run.wait()
    return (shown[0] - began) / 1e6 if shown else float("nan")
app_first, bare_first = [], []
for _ in range(5):
    app_first.append(first_present_ms([app, "--data-dir", os.path.join(work, "data3"),
                                       "--set", f"InternetHelper.probeHost=127.0.0.1:{port}",
                                       "--set",
                                       f"AdmobKeysLoader.configUrl=http://127.0.0.1:{port}/k",
                                       *extra]))
    bare_first.append(first_present_ms(bare))
median = lambda values: sorted(values)[len(values) // 2]
print(f"first present, 5 alternating runs: app median {median(app_first):.1f} ms, bare window "
      f"median {median(bare_first):.1f} ms, the app's own part {median(app_first) - median(bare_first):.1f} ms")
server.close()
