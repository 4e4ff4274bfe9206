#!/usr/bin/env python3
"""The built console from outside, as an operator runs it: idle CPU and private memory.

Starts a virtual X display (Xvfb), the simulated chat server and the console logged in
against it through a protocol URL, in a temporary program folder. Once the console polls,
it waits for the start-up to settle, then reads /proc:

- idle (the default): the server plays no scenario (it holds every long poll for 20 s, as a
  quiet site does); over the window, the user and system time of every thread of the
  console as a percentage of one core, with the busiest threads by name;
- --quit: once the console polls and has settled, SIGTERM, as the desktop's logout sends
  it: the milliseconds until the console has ended (a long poll is in flight then), whether
  its logout reached the server, and the machine's load beside them; with the steps of the
  end as the console logged them (milliseconds after the signal: logout posted, window
  closing on the logout's answer or the forced close, message loop ended, windows deleted,
  session deleted with its channel threads joined, application and web engine ended,
  settings written; after that the libraries' own ends and
  the kernel's). Over several runs: the median and the maximum, and the steps of the
  slowest runs. --load N keeps N busy loops running on --load-cpus meanwhile: by default
  core 0, the one core the console pins itself and its web engine's processes to, so that
  its whole end shares that core with them;
- --fill: the server plays tests/sim/console_memory.scenario: 5,000 visitors (browsing ones
  and chats of colleagues: the console turns new browsing visitors away above 170, chat
  lists never), 30 of them in chats with 200 visitor lines each. The script waits until the
  console's log shows the scenario's first marker (150 visitors, the chats and their lines),
  lets the console settle and reads its private dirty memory; then it waits for the last
  marker (the 4,850 visitors more), lets it settle again and takes the memory figures (no
  CPU window). The difference of the two, over the 4,850 visitors, is the cost of an added
  visitor ("per_added_visitor_kb").

Memory, at the end: Private_Dirty of the console (heap, stacks, written pages: its own
memory) without the software renderer's pages; beside it the software renderer's written
pages (Mesa's llvmpipe under Xvfb, with LLVM and the libraries only it loads: a desktop with
a graphics driver has its own instead), the private clean pages (library pages that no other
process maps at the moment, which move with what else runs), the private memory of the web
engine's helper processes (dirty, and dirty + clean), and the console's thread count.

    bench/measure_console.py [--build build] [--seconds 120] [--settle 20] [--runs 1]
    bench/measure_console.py --fill [--runs 3]
    bench/measure_console.py --quit --settle 5 --runs 16 [--load 4]

The goals: idle at most 0.15 % of a core over 120 s and at most 30 MB private dirty; filled
at most 64 MB private dirty, at most 2 kB per added visitor; SIGTERM ends the console within 3 s on an idle machine. With --runs N the whole measurement is repeated N times (a new
console each time) and each figure's range is printed after the runs.
Prints one line per figure; exits 1 when the console did not start, did not poll or did not
take in the scenario.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FILL_SCENARIO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sim",
                             "console_memory.scenario")
FILL_MARKER = "console-memory-filled"
FILL_HALFWAY_MARKER = "console-memory-150"
FILL_ADDED_VISITORS = 4850


def clock_ticks():
    return os.sysconf(os.sysconf_names["SC_CLK_TCK"])


def task_times(pid):
    """{tid: (name, seconds)} of every thread of `pid`: its time on a CPU from the
    scheduler's statistics (nanoseconds), else its user and system time in clock ticks."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return out
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                stat = f.read()
        except FileNotFoundError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                out[tid] = (name, int(f.read().split()[0]) / 1e9)
                continue
        except (FileNotFoundError, IndexError, ValueError):
            pass
        fields = stat[stat.rindex(")") + 2:].split()
        out[tid] = (name, (int(fields[11]) + int(fields[12])) / clock_ticks())  # utime + stime
    return out


def rollup(pid):
    """The kB figures of /proc/<pid>/smaps_rollup."""
    figures = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                m = re.match(r"(\w+):\s+(\d+) kB", line)
                if m:
                    figures[m.group(1)] = int(m.group(2))
    except (FileNotFoundError, PermissionError):
        pass
    return figures


# Mappings of the software renderer Qt's OpenGL falls back to under Xvfb: Mesa's driver and
# LLVM, which it compiles its shaders with, and the solver library only LLVM loads.
RENDERER_MAPPINGS = re.compile(r"/dri/|libgallium|libLLVM|libz3\.so")


def renderer_private_dirty_kb(pid):
    """The Private_Dirty kB of the software renderer's mappings in /proc/<pid>/smaps."""
    total, renderer = 0, False
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = re.match(r"[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
                if head:
                    renderer = bool(RENDERER_MAPPINGS.search(head.group(1)))
                    continue
                dirty = re.match(r"Private_Dirty:\s+(\d+) kB", line)
                if dirty and renderer:
                    total += int(dirty.group(1))
    except (FileNotFoundError, PermissionError):
        pass
    return total


def descendants(pid):
    """Every process below `pid`, whichever of its threads started it (the web engine
    starts its helpers from a thread of its own)."""
    children = []
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        tids = []
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/children") as f:
                children += [int(c) for c in f.read().split()]
        except FileNotFoundError:
            pass
    out = []
    for c in children:
        out.append(c)
        out.extend(descendants(c))
    return out


QUIT_STEP = re.compile(r"\]  Quit   (.*) \+(\d+) ms\r?$")


def quit_steps(log_path):
    """The steps of the end the console logged: [(step, ms after the signal)]."""
    steps = []
    try:
        with open(log_path, errors="replace") as f:
            for line in f:
                m = QUIT_STEP.search(line.rstrip("\n"))
                if m:
                    steps.append((m.group(1), int(m.group(2))))
    except FileNotFoundError:
        pass
    return steps


def steps_text(steps):
    return "; ".join(f"{step} +{ms}" for step, ms in steps) or "none logged"


def start_load(count, cpus):
    """`count` busy loops on the cores `cpus`, as other work on a loaded machine."""
    loops = []
    for _ in range(count):
        loops.append(subprocess.Popen(
            [sys.executable, "-c", "while True: pass"],
            preexec_fn=lambda: os.sched_setaffinity(0, cpus)))
    return loops


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def measure(args, build, exe, sim):
    """One run: a new display, server and console. Returns {figure: value}, or None when
    the console did not start, did not poll or did not take in the scenario."""
    tmp = tempfile.mkdtemp(prefix="velquin-measure-")
    procs = []
    figures = {}

    def start(cmd, **kw):
        p = subprocess.Popen(cmd, **kw)
        procs.append(p)
        return p

    try:
        display = f":{100 + os.getpid() % 100}"
        start(["Xvfb", display, "-screen", "0", "1366x800x24", "-nolisten", "tcp"],
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   VELQUIN_NONINTERACTIVE="1")
        if os.getuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        if not wait_for(lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True)
                        .returncode == 0, 10):
            print("the virtual display did not start", file=sys.stderr)
            return None

        sim_out = open(os.path.join(tmp, "sim.out"), "w+")
        request_log = os.path.join(tmp, "requests.log")
        sim_cmd = [sim, "--port", "0", "--log", request_log]
        if args.fill:
            sim_cmd += ["--scenario-file", FILL_SCENARIO]
        start(sim_cmd, stdout=sim_out, stderr=subprocess.STDOUT)

        def server_url():
            sim_out.seek(0)
            m = re.search(r"server at (http:\S+)", sim_out.read())
            return m.group(1) if m else None

        if not wait_for(lambda: server_url() is not None, 10):
            print("the simulated chat server did not start", file=sys.stderr)
            return None
        url = server_url()

        folder = os.path.join(tmp, "console")
        os.makedirs(os.path.join(folder, "Data", "Chat"))
        shutil.copy(exe, os.path.join(folder, "velquin"))
        data = os.path.join(build, "src", "Data")
        if os.path.isdir(data):
            shutil.copytree(data, os.path.join(folder, "Data"), dirs_exist_ok=True)
        with open(os.path.join(folder, "Config.ini"), "w", newline="") as f:
            f.write(f"[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0={url}\r\n"
                    f"CurVelquinUrlIndex=0\r\n"
                    f"UpdateUrl={url}/product/VelquinUpdate/VelquinUpdate.inf\r\n"
                    "[Proxy]\r\nType=1\r\n")
        console = start([os.path.join(folder, "velquin"),
                         "velquin://operatorID=demo/companyID=demo"],
                        env=env, stdout=open(os.path.join(tmp, "console.out"), "w"),
                        stderr=subprocess.STDOUT)

        def polling():
            try:
                with open(request_log) as f:
                    return "cmd=303" in f.read()
            except FileNotFoundError:
                return False

        if not wait_for(polling, 60) or console.poll() is not None:
            print("the console did not start polling", file=sys.stderr)
            return None

        if args.quit:
            time.sleep(args.settle)
            if console.poll() is not None:
                print("the console ended while settling", file=sys.stderr)
                return None
            load = os.getloadavg()[0]
            t0 = time.monotonic()
            console.send_signal(signal.SIGTERM)
            try:
                code = console.wait(timeout=120)
            except subprocess.TimeoutExpired:
                print("the console did not end within 120 s of SIGTERM", file=sys.stderr)
                return None
            figures["sigterm_ms"] = (time.monotonic() - t0) * 1000
            figures["load_at_sigterm"] = load
            time.sleep(0.3)  # the server writes its log every 100 ms
            with open(request_log) as f:
                logged_out = "cmd=302" in f.read()
            figures["steps"] = quit_steps(os.path.join(folder, "log.log"))
            print(f"sigterm_ms {figures['sigterm_ms']:.0f} (goal <= 3000 on an idle machine; "
                  f"load {load:.1f} on {os.cpu_count()} cores) exit {code} "
                  f"logout {'sent' if logged_out else 'MISSING'}")
            print("  steps: " + steps_text(figures["steps"]))
            if code != 0 or not logged_out:
                return None
            return figures

        if args.fill:
            # The console logs every poll reply as it received it: a marker in its log
            # means every message due before it has been fetched and handed on.
            def logged(marker):
                try:
                    with open(os.path.join(folder, "log.log"), errors="replace") as f:
                        return marker in f.read()
                except FileNotFoundError:
                    return False

            t0 = time.monotonic()
            if (not wait_for(lambda: logged(FILL_HALFWAY_MARKER), args.fill_timeout)
                    or console.poll() is not None):
                print("the console did not take in the scenario's first part", file=sys.stderr)
                return None
            # The scenario leaves half a minute before the next visitors come.
            time.sleep(min(args.settle, 15))
            if logged(FILL_MARKER) or console.poll() is not None:
                print("the scenario went on before the halfway measurement", file=sys.stderr)
                return None
            halfway = rollup(console.pid).get("Private_Dirty", 0) - \
                renderer_private_dirty_kb(console.pid)
            if not wait_for(lambda: logged(FILL_MARKER), args.fill_timeout) or \
                    console.poll() is not None:
                print("the console did not take in the scenario", file=sys.stderr)
                return None
            figures["fill_seconds"] = time.monotonic() - t0
            time.sleep(args.settle)
            if console.poll() is not None:
                print("the console ended while settling", file=sys.stderr)
                return None
            after = task_times(console.pid)
        else:
            time.sleep(args.settle)
            before = task_times(console.pid)
            t0 = time.monotonic()
            time.sleep(args.seconds)
            after = task_times(console.pid)
            elapsed = time.monotonic() - t0
            if console.poll() is not None:
                print("the console ended during the window", file=sys.stderr)
                return None

            per_thread = []
            total = 0
            for tid, (name, seconds) in after.items():
                spent = seconds - before.get(tid, (name, 0))[1]
                total += spent
                if spent:
                    per_thread.append((spent, name, tid))
            percent = total / elapsed * 100
            figures["idle_cpu_percent_of_core"] = percent
            print(f"idle_cpu_percent_of_core {percent:.3f} over {elapsed:.0f} s (goal <= 0.15)")
            for spent, name, tid in sorted(per_thread, reverse=True)[:6]:
                main_thread = " (GUI thread)" if tid == str(console.pid) else ""
                print(f"  thread {name} {tid}{main_thread}: {spent / elapsed * 100:.3f} %")

        own = rollup(console.pid)
        renderer = renderer_private_dirty_kb(console.pid)
        helpers = [rollup(p) for p in descendants(console.pid)]
        figures["private_dirty_mb"] = (own.get("Private_Dirty", 0) - renderer) / 1024
        figures["renderer_private_dirty_mb"] = renderer / 1024
        figures["private_clean_mb"] = own.get("Private_Clean", 0) / 1024
        figures["threads"] = len(after)
        figures["web_helper_processes"] = len(helpers)
        figures["web_helper_private_dirty_mb"] = sum(
            h.get("Private_Dirty", 0) for h in helpers) / 1024
        figures["web_helper_private_mb"] = sum(
            h.get("Private_Dirty", 0) + h.get("Private_Clean", 0) for h in helpers) / 1024
        goal = "filled <= 64" if args.fill else "idle <= 30"
        if args.fill:
            figures["halfway_private_dirty_mb"] = halfway / 1024
            figures["per_added_visitor_kb"] = (
                (own.get("Private_Dirty", 0) - renderer - halfway) / FILL_ADDED_VISITORS)
            print(f"scenario taken in after {figures['fill_seconds']:.0f} s "
                  "(it brings 5,000 visitors, 30 chats x 200 visitor lines)")
            print(f"halfway_private_dirty_mb {figures['halfway_private_dirty_mb']:.1f} "
                  "(150 visitors and the chats; without the software renderer)")
            print(f"per_added_visitor_kb {figures['per_added_visitor_kb']:.2f} (goal <= 2; "
                  f"over the {FILL_ADDED_VISITORS} visitors added after the halfway figure)")
        print(f"private_dirty_mb {figures['private_dirty_mb']:.1f} (goal {goal}; "
              "without the software renderer)")
        print(f"renderer_private_dirty_mb {figures['renderer_private_dirty_mb']:.1f} "
              "(reported beside)")
        print(f"private_clean_mb {figures['private_clean_mb']:.1f} (reported beside)")
        print(f"threads {figures['threads']}")
        print(f"web_helper_processes {len(helpers)} "
              f"private_dirty_mb {figures['web_helper_private_dirty_mb']:.1f} "
              f"private_mb {figures['web_helper_private_mb']:.1f}")
        return figures
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("VELQUIN_BUILD_DIR", "build"))
    parser.add_argument("--seconds", type=float, default=120.0, help="idle measuring window")
    parser.add_argument("--settle", type=float, default=20.0,
                        help="seconds after the first poll (--fill: after the scenario's "
                             "last message) before measuring")
    parser.add_argument("--fill", action="store_true",
                        help="fill the console with visitors and chats, then measure memory")
    parser.add_argument("--quit", action="store_true",
                        help="time how long SIGTERM takes to end the console")
    parser.add_argument("--fill-timeout", type=float, default=300.0,
                        help="seconds the console gets to take in the scenario")
    parser.add_argument("--runs", type=int, default=1, help="repeat the whole measurement")
    parser.add_argument("--load", type=int, default=0,
                        help="busy loops kept running meanwhile (a loaded machine)")
    parser.add_argument("--load-cpus", default="0",
                        help="the cores of the busy loops, as 0,2-3 (default: 0)")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    exe = os.path.join(build, "src", "velquin")
    sim = os.path.join(build, "tests", "velquin_simserver")
    for path in (exe, sim):
        if not os.access(path, os.X_OK):
            print(f"not built: {path}", file=sys.stderr)
            return 1

    cpus = set()
    for part in args.load_cpus.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    loops = start_load(args.load, cpus)
    if loops:
        print(f"{len(loops)} busy loops on cores {sorted(cpus)}")
    try:
        runs = []
        for run in range(max(1, args.runs)):
            if args.runs > 1:
                print(f"run {run + 1} of {args.runs}")
            figures = measure(args, build, exe, sim)
            if figures is None:
                return 1
            runs.append(figures)
    finally:
        for p in loops:
            p.kill()
            p.wait()
    if len(runs) > 1:
        print(f"ranges over {len(runs)} runs:")
        for name in runs[0]:
            if name == "steps":
                continue
            values = sorted(r[name] for r in runs)
            print(f"  {name} {values[0]:.3f} .. {values[-1]:.3f} "
                  f"median {statistics.median(values):.3f}")
        if args.quit:
            slow = sorted(runs, key=lambda r: r["sigterm_ms"], reverse=True)
            over = sum(1 for r in runs if r["sigterm_ms"] > 3000)
            print(f"runs over 3000 ms: {over} of {len(runs)}; the slowest:")
            for r in slow[:3]:
                print(f"  {r['sigterm_ms']:.0f} ms (load {r['load_at_sigterm']:.1f}): "
                      + steps_text(r["steps"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
