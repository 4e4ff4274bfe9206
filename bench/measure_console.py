#!/usr/bin/env python3
"""The built console from outside, as an operator runs it: idle CPU and private memory.

Starts a virtual X display (Xvfb), the simulated chat server without a scenario (it holds
every long poll for 20 s, as a quiet site does) and the console logged in against it
through a protocol URL, in a temporary program folder. Once the console polls, it waits
for the start-up to settle, then reads /proc over a window:

- idle CPU: the user and system time of every thread of the console over the window, as a
  percentage of one core, with the busiest threads by name;
- memory at the end of the window: Private_Dirty of the console (heap, stacks, written
  pages: its own memory), beside it its private clean pages (library pages that no other
  process maps at the moment, which move with what else runs) and the private memory of
  the web engine's helper processes, and the console's thread count.

    bench/measure_console.py [--build build] [--seconds 120] [--settle 20]

The goal is at most 0.15 % of a core over 120 s; the automated run uses a shorter window.
Prints one line per figure; exits 1 when the console did not start or did not poll.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time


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


def descendants(pid):
    children = []
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = [int(c) for c in f.read().split()]
    except FileNotFoundError:
        pass
    out = []
    for c in children:
        out.append(c)
        out.extend(descendants(c))
    return out


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("VELQUIN_BUILD_DIR", "build"))
    parser.add_argument("--seconds", type=float, default=120.0, help="measuring window")
    parser.add_argument("--settle", type=float, default=20.0,
                        help="seconds after the first poll before the window opens")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    exe = os.path.join(build, "src", "velquin")
    sim = os.path.join(build, "tests", "velquin_simserver")
    for path in (exe, sim):
        if not os.access(path, os.X_OK):
            print(f"not built: {path}", file=sys.stderr)
            return 1

    tmp = tempfile.mkdtemp(prefix="velquin-measure-")
    procs = []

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
            return 1

        sim_out = open(os.path.join(tmp, "sim.out"), "w+")
        request_log = os.path.join(tmp, "requests.log")
        start([sim, "--port", "0", "--log", request_log], stdout=sim_out,
              stderr=subprocess.STDOUT)

        def server_url():
            sim_out.seek(0)
            m = re.search(r"server at (http:\S+)", sim_out.read())
            return m.group(1) if m else None

        if not wait_for(lambda: server_url() is not None, 10):
            print("the simulated chat server did not start", file=sys.stderr)
            return 1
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
            return 1
        time.sleep(args.settle)

        before = task_times(console.pid)
        t0 = time.monotonic()
        time.sleep(args.seconds)
        after = task_times(console.pid)
        elapsed = time.monotonic() - t0
        if console.poll() is not None:
            print("the console ended during the window", file=sys.stderr)
            return 1

        per_thread = []
        total = 0
        for tid, (name, seconds) in after.items():
            spent = seconds - before.get(tid, (name, 0))[1]
            total += spent
            if spent:
                per_thread.append((spent, name, tid))
        percent = total / elapsed * 100
        print(f"idle_cpu_percent_of_core {percent:.3f} over {elapsed:.0f} s (goal <= 0.15)")
        for spent, name, tid in sorted(per_thread, reverse=True)[:6]:
            main_thread = " (GUI thread)" if tid == str(console.pid) else ""
            print(f"  thread {name} {tid}{main_thread}: {spent / elapsed * 100:.3f} %")

        own = rollup(console.pid)
        helpers = [p for p in descendants(console.pid)]
        helper_private = sum(rollup(p).get("Private_Dirty", 0) + rollup(p).get("Private_Clean", 0)
                             for p in helpers)
        print(f"private_dirty_mb {own.get('Private_Dirty', 0) / 1024:.1f} (goal idle <= 30)")
        print(f"private_clean_mb {own.get('Private_Clean', 0) / 1024:.1f} (reported beside)")
        print(f"threads {len(after)}")
        print(f"web_helper_processes {len(helpers)} private_mb {helper_private / 1024:.1f}")
        return 0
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


if __name__ == "__main__":
    sys.exit(main())
