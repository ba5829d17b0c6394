#!/usr/bin/env python3
"""Measures ovprintconf and prints one table.

End to end: user-space instructions (callgrind), wall time (hyperfine, or a
spawn loop when it is missing) and peak resident memory of every mode, of the
make install build and of the binary the package ships, against /bin/true
and `git config --file` reading and setting a key of a file of the same
size, and beside the update's floor: a C program making its system calls.
Micro: the readers and the command-line walk (Google Benchmark). Scale: the
readers on 1 KB to 100 MB. One change to a 100 MB file of three shapes
against sed -i and git config --replace-all. A Tab of each shell's
completion against the tool's own --complete run. Each measurement is said
on standard error as it finishes, and a word at least every 15 s.

Gates only what a user feels, and exits 1 when one does not hold: every mode
of the make install build costs fewer instructions than git config (reading
a key for the reading modes, setting one for the changing modes), a full
update no more than /bin/true, the 100 MB change no more than sed -i in
each shape (and than git config --replace-all in the old one), bash
completion at most 1.6 x the tool's own run a Tab, and the readers' memory
flat from 1 KB to 100 MB. Everything else is reported.
"""
import argparse
import contextlib
import datetime
import json
import os
import platform
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# The modes, each against git config doing the same kind of thing.
READING = ["listing", "show mode", "get mode", "json mode", "choices mode", "dry-run mode"]
CHANGING = ["full update run", "normalise run", "reset mode"]
GIT_GET = "git config --get"
FLOOR = "update floor: a C program making its system calls"
TAB_RATIO = 1.6
GIT_SET = "git config (set)"
SCALE_LOW, SCALE_HIGH = 8.0, 12.0
RSS_FLAT_KIB = 1024
SIZES = [("1 KB", 1 << 10), ("1 MB", 1 << 20), ("10 MB", 10 << 20), ("100 MB", 100 << 20)]
# A save beside 100 K leftovers it may not remove, against one in an empty
# directory: the look for leftovers has a bounded cost.
LEFTOVERS = 100_000
NOBODY = 65534


START = time.monotonic()
HEARTBEAT_S = 15


def say(text):
    """One line of progress on standard error, at once, to a terminal and to a log alike."""
    print(f"bench [{time.monotonic() - START:4.0f} s] {text}", file=sys.stderr, flush=True)


class Watched:
    """Says now and then that a long measurement still runs: never 30 s without a word."""

    def __init__(self, what):
        self.what = what
        self.done = threading.Event()

    def __enter__(self):
        started = time.monotonic()

        def beat():
            while not self.done.wait(HEARTBEAT_S):
                say(f"{self.what}: still measuring ({time.monotonic() - started:.0f} s)")

        self.thread = threading.Thread(target=beat, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--config", required=True, help="bench.json of the bench build: tool (built with "
                   "WORK/opt/orvane as its root), micro, scale, peak_rss, sample tree, work and data directories")
    p.add_argument("--packaged", required=True, help="the tool as the package builds it, with the same driver root")
    p.add_argument("--write", metavar="FILE", help="also write the table to FILE")
    p.add_argument("--runs", type=int, default=300, help="runs per command for wall time")
    args = p.parse_args()
    for key, value in json.load(open(args.config)).items():
        setattr(args, key, value)
    return args


def prepare_work(args):
    """A fresh copy of the sample tree, program names, and a git config file."""
    root = os.path.join(args.work, "opt", "orvane")
    shutil.rmtree(args.work, ignore_errors=True)
    shutil.copytree(args.sample, root, symlinks=True)
    bindir = os.path.join(args.work, "bin")
    os.makedirs(bindir)
    os.symlink(args.tool, os.path.join(bindir, "ovprintconf_tk201"))
    packaged_dir = os.path.join(args.work, "packaged")
    os.makedirs(packaged_dir)
    packaged = os.path.join(packaged_dir, "ovprintconf_tk201")
    os.symlink(os.path.abspath(args.packaged), packaged)
    # A git config file of the settings file's size: one section, 28 keys.
    gitconfig = os.path.join(args.work, "gitconfig")
    with open(gitconfig, "w") as f:
        f.write("[printer]\n")
        for i in range(28):
            f.write(f"\tsetting{i} = value{i}\n")
    rc = os.path.join(root, "tk201", "bin", "inf", "ovtk201rc")
    git = shutil.which("git") or "git"
    normalise_copy = os.path.join(args.work, "copy-rc")
    shutil.copy(rc, normalise_copy)
    tool = os.path.join(bindir, "ovprintconf_tk201")
    modes = [
        ("full update run", ["-md", "Inkjet", "-duplex", "DuplexTumble"]),
        ("normalise run", ["-rcfile", normalise_copy]),
        ("reset mode", ["--reset", "-ht"]),
        ("listing", []),
        ("show mode", ["--show"]),
        ("get mode", ["--get", "-md"]),
        ("json mode", ["--json"]),
        ("choices mode", ["--choices", "-md"]),
        ("dry-run mode", ["--dry-run", "-md", "Inkjet", "-duplex", "DuplexTumble"]),
    ]
    inf = os.path.join(root, "tk201", "bin", "inf")
    floor = [args.floor, os.path.join(inf, "ovtk201func"), rc]
    return ([("/bin/true", ["/bin/true"])] + [(name, [tool] + argv) for name, argv in modes] + [(FLOOR, floor)] +
            [("packaged " + name, [packaged] + argv) for name, argv in modes] +
            [(GIT_GET, [git, "config", "--file", gitconfig, "--get", "printer.setting5"]),
             (GIT_SET, [git, "config", "--file", gitconfig, "printer.setting5", "x"])])


def environment(work):
    # The same small environment for every command: start-up cost depends on it.
    return {"PATH": "/usr/bin:/bin", "HOME": work, "LC_ALL": "C", "GIT_CONFIG_NOSYSTEM": "1"}


def instructions(cmd, env, cwd, what=None, watch=True):
    with Watched(what or " ".join(cmd[:2])) if watch else contextlib.nullcontext():
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd,
                           env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if not m:
        sys.exit(f"callgrind failed for {cmd}: {r.stderr[-500:]}")
    return int(m.group(1))


def spawn_wait(cmd, env, cwd):
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        pid = os.posix_spawn(cmd[0], cmd, env, file_actions=[
            (os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
    finally:
        os.close(devnull)
    _, status, usage = os.wait4(pid, 0)
    return status, usage


def peak_rss_kib(launcher, cmd, env, cwd):
    """Median peak RSS of 5 runs, measured by a small static launcher."""
    samples = []
    for _ in range(5):
        r = subprocess.run([launcher] + cmd, env=env, cwd=cwd, capture_output=True, text=True, check=True)
        samples.append(int(r.stdout.split()[-1]))
    return statistics.median(samples)


def wall_times(commands, env, cwd, runs):
    """Mean seconds per run of each command, one command at a time."""
    hyperfine = shutil.which("hyperfine")
    means = {}
    for name, cmd in commands:
        with Watched(f"wall time of {name}"):
            if hyperfine:
                with tempfile.NamedTemporaryFile(suffix=".json") as out:
                    subprocess.run([hyperfine, "-N", "--warmup", "30", "--runs", str(runs), "--export-json", out.name,
                                    "--style", "none", "--command-name", name, " ".join(cmd)],
                                   env=env, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    result = json.load(open(out.name))["results"][0]
                means[name] = result["mean"]
                median = result["median"]
            else:
                samples = []
                for _ in range(runs):
                    start = time.perf_counter()
                    spawn_wait(cmd, env, cwd)
                    samples.append(time.perf_counter() - start)
                means[name] = statistics.mean(samples)
                median = statistics.median(samples)
        say(f"wall time of {name}: {runs} runs, median {median * 1e6:.0f} µs")
    how = ("hyperfine -N, mean of %d runs" if hyperfine else
           "spawn loop, mean of %d runs (install hyperfine for a finer figure)") % runs
    return means, how


def generate(path, size, head, block, tail=""):
    """size bytes: head, block repeated, then tail."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path, "w") as f:
        f.write(head)
        written = len(head)
        chunk = block * max(1, (64 << 10) // len(block))
        while written < size - len(tail):
            piece = chunk[: size - len(tail) - written]
            f.write(piece)
            written += len(piece)
        f.write(tail)


def scale(args):
    os.makedirs(args.data, exist_ok=True)
    kinds = {
        "rc": ("[tk201]\n", "# tuned for photo paper\nMedia=Glossy\nBResolution=High\nPaperType=A4\n"
                            "Brightness=5\nUnknownKey=1\n\n"),
        "func": ("[SelectionItem]\n", "Media = {Plain, Inkjet, Glossy}\nBrightness = {\"-20~20\"}\n# comment\n"),
    }
    rows = {}
    inputs = []
    for kind, (head, block) in kinds.items():
        for label, size in SIZES:
            path = os.path.join(args.data, f"{kind}-{size}")
            generate(path, size, head, block)
            inputs.append((kind, label, size, path))
    os.sync()  # no write-back of a new file while it is timed
    # Several reads per process (their mean); the inputs take turns for five
    # rounds, so that the machine's drift over time touches every size alike,
    # and the fastest round counts. Pinned to one CPU where taskset exists.
    pin = ["taskset", "-c", "1"] if shutil.which("taskset") else []
    times = {}
    for round_ in range(5):
        with Watched(f"readers, round {round_ + 1} of 5"):
            for kind, label, size, path in inputs:
                repeat = str(max(3, (200 << 20) // (size * 4)))
                r = subprocess.run(pin + [args.scale, kind, path, repeat], capture_output=True, text=True, check=True)
                times.setdefault((kind, label), []).append(float(r.stdout))
        say(f"readers, round {round_ + 1} of 5: fastest so far of the 100 MB settings file "
            f"{min(times[('rc', '100 MB')]):.3f} s")
    for kind, label, size, path in inputs:
        rss = peak_rss_kib(args.peak_rss, [args.scale, kind, path], {}, args.data)
        # Linearity is judged on instructions, which do not depend on what
        # the caches hold: 10 MB can stay in a cache where 100 MB cannot.
        instr = instructions([args.scale, kind, path], {}, args.data, f"{kind} reader on {label}")
        rows[(kind, label)] = (min(times[(kind, label)]), rss, instr)
        say(f"{kind} reader on {label}: {instr} instructions, peak RSS {rss} KiB (median of 5)")
    return rows


# One change to a 100 MB file, in three shapes: many short keys with one
# line the change matches, as a real change has; one long value beside that
# line; and the old shape, whose key stands on every 7th line, so that
# sed -i makes a million substitutions where the tool changes one entry.
SHAPES = [
    ("many short keys, one match",
     ("[tk201]\nMedia=Glossy\n", "# tuned for photo paper\nBResolution=High\nPaperType=A4\nBrightness=5\nUnknownKey=1\n\n", ""),
     ("[printer]\n\tmedia = Glossy\n", "\tresolution = High\n\tbrightness = 5\n", "")),
    ("one long value, one match",
     ("[tk201]\nMedia=Glossy\nNote=", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0123456789abcdefghijklmnopqrstuvwxyz+/", "\n"),
     ("[printer]\n\tmedia = Glossy\n\tnote = ", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0123456789abcdefghijklmnopqrstuvwxyz+/", "\n")),
    ("old shape: the key on every 7th line",
     ("[tk201]\n", "# tuned for photo paper\nMedia=Glossy\nBResolution=High\nPaperType=A4\nBrightness=5\nUnknownKey=1\n\n", ""),
     ("[printer]\n", "\tmedia = Glossy\n\tresolution = High\n\tbrightness = 5\n", "")),
]
PEERS = ["sed -i", "git config --replace-all"]


def large_update(args, env):
    """Instructions per byte of one change to a 100 MB file of each shape: the tool, sed -i, git config --replace-all."""
    size = 100 << 20
    work = os.path.join(args.work, "large")
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "file")
    tool = os.path.join(args.work, "bin", "ovprintconf_tk201")
    git = shutil.which("git") or "git"
    per_byte = {}
    for number, (shape, rc_shape, git_shape) in enumerate(SHAPES):
        rc_source = os.path.join(args.data, f"large-rc-{number}")
        git_source = os.path.join(args.data, f"large-git-{number}")
        generate(rc_source, size, rc_shape[0], rc_shape[1], rc_shape[2])
        generate(git_source, size, git_shape[0], git_shape[1], git_shape[2])
        for name, source, cmd in [
            ("ovprintconf update", rc_source, [tool, "-rcfile", path, "-md", "Inkjet"]),
            ("sed -i", rc_source, ["sed", "-i", "s/^Media=.*/Media=Inkjet/", path]),
            ("git config --replace-all", git_source,
             [git, "config", "--file", path, "--replace-all", "printer.media", "Inkjet"]),
        ]:
            # Once to see it succeed, then measured, each time on a fresh copy.
            with Watched(f"{name} on 100 MB, {shape}"):
                shutil.copyfile(source, path)
                r = subprocess.run(cmd, env=env, cwd=work, capture_output=True, check=False)
                if r.returncode != 0:
                    sys.exit(f"{name} failed on the 100 MB file ({shape}): {r.stderr.decode()[-300:]}")
                shutil.copyfile(source, path)
                count = instructions(cmd, env, work, watch=False)
                per_byte[(shape, name)] = count / os.path.getsize(source)
                os.unlink(path)
            say(f"{name} on 100 MB, {shape}: 1 run, {per_byte[(shape, name)]:.2f} instructions per byte")
    return per_byte


def report_memory(args, env):
    """Peak RSS (KiB) of a dry run with --report on settings files of 1 KB and
    100 MB, of plain lines and of bytes that escaping makes six times longer:
    the report holds the file's text once and writes it out in pieces."""
    tool = os.path.join(args.work, "bin", "ovprintconf_tk201")
    rows = {}
    for kind, block in (("plain lines", "# tuned for photo paper\nMedia=Glossy\n"), ("\\x01 bytes", "#" + "\x01" * 63 + "\n")):
        for label, size in (("1 KB", 1 << 10), ("100 MB", 100 << 20)):
            path = os.path.join(args.data, "report-%s-%d" % ("plain" if kind == "plain lines" else "ctl", size))
            generate(path, size, "[tk201]\n", block)
            cmd = [tool, "--dry-run", "--report", "-rcfile", path, "-md", "Inkjet"]
            rows[(kind, label)] = peak_rss_kib(args.peak_rss, cmd, env, args.data)
    return rows


def micro(args):
    r = subprocess.run([args.micro, "--benchmark_format=json", "--benchmark_min_time=0.2"],
                       capture_output=True, text=True, check=True)
    out = []
    for b in json.loads(r.stdout)["benchmarks"]:
        if "bytes_per_second" in b:
            rate = "%.1f MB/s" % (b["bytes_per_second"] / 1e6)
        else:
            rate = "%.1f M pairs/s" % (b["items_per_second"] / 1e6)
        out.append((b["name"], "%.0f ns" % b["real_time"], rate))
    return out


def leftover_saves(args, env, runs=60):
    """Mean wall time of a save in an empty directory and in one with
    LEFTOVERS scratch files the saving user may not remove: as root, old
    files of root's in a sticky directory, saved by nobody; otherwise young
    ones of the user's own, which a save leaves alone as well."""
    as_root = os.geteuid() == 0
    tool = os.path.join(args.work, "bin", "ovprintconf_tk201")
    sample_rc = os.path.join(args.sample, "tk201", "bin", "inf", "ovtk201rc")
    day_ago = time.time() - 86400
    means = {}
    for label, count in (("empty", 0), ("leftovers", LEFTOVERS)):
        d = os.path.join(args.data, "leftovers-" + label)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        rc = os.path.join(d, "rc")
        shutil.copy(sample_rc, rc)
        for i in range(count):
            name = os.path.join(d, "rc.ovprintconf-new.%06d" % i)
            os.close(os.open(name, os.O_CREAT | os.O_WRONLY, 0o644))
            if as_root:
                os.utime(name, (day_ago, day_ago))
        if as_root:
            os.chmod(d, 0o1777)
            os.chown(rc, NOBODY, NOBODY)
            os.chmod(args.work, 0o755)
        cmd = [tool, "-md", "Inkjet", "-rcfile", rc]

        def become_nobody():
            if as_root:
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)

        samples = []
        for i in range(runs + 5):
            start = time.perf_counter()
            r = subprocess.run(cmd, env=env, preexec_fn=become_nobody, capture_output=True, check=False)
            if r.returncode != 0:
                sys.exit(f"save in {d} failed: {r.stderr.decode()}")
            if i >= 5:  # the first runs warm the caches
                samples.append(time.perf_counter() - start)
        left = sum(1 for n in os.listdir(d) if ".ovprintconf-new." in n)
        if left != count:
            sys.exit(f"a save removed leftovers it may not remove: {count} became {left}")
        means[label] = statistics.mean(samples)
        shutil.rmtree(d, ignore_errors=True)
    how = ("root's old leftovers in a sticky directory, saved by nobody" if as_root
           else "young leftovers of the user's own (run as root for another user's)")
    return means, how


# A Tab at "ovprintconf_tk201 -md ", in each shell, against the tool's own
# --complete run started from bash and read by it: TABS of them in one
# shell, less the shell's start, per Tab, in processor time.
TABS = 100
ROUNDS = 5
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def completion_times(args, env):
    """Milliseconds per Tab of each shell's completion, and of the tool's own --complete run."""
    src = os.path.join(args.source, "completion")
    name = "ovprintconf_tk201"
    words = [name, "-md", ""]
    bash_tab = (f"source {BASH_COMPLETION}; source {src}/ovprintconf.bash; "
                f"COMP_WORDS=({name} -md ''); COMP_CWORD=2; COMP_LINE='{name} -md '; COMP_POINT=${{#COMP_LINE}}; "
                "for ((i = 0; i < $1; ++i)); do _ovprintconf; done; (($1 == 0 || ${#COMPREPLY[@]})) || exit 3")
    # The tool's own run as a Tab makes it: started from bash, its answer
    # read by bash.
    bash_tool = (f"source {BASH_COMPLETION}; source {src}/ovprintconf.bash; "
                 f"for ((i = 0; i < $1; ++i)); do mapfile -t a < <({name} --complete -md '' 2>/dev/null); done; "
                 "(($1 == 0 || ${#a[@]})) || exit 3")
    zsh_tab = (f"words=({name} -md ''); CURRENT=3; offered=0; compadd() {{ offered=$#; }}; _files() {{ :; }}; "
               f"repeat $1 {{ source {src}/_ovprintconf }}; (($1 == 0 || offered)) || exit 3")
    fish_tab = (f"source {src}/ovprintconf.fish; for i in (seq 1 $argv[1]); "
                f"complete -C '{name} -md ' >/dev/null; end")
    shells = [("tool's own --complete run, from bash", ["bash", "-c", bash_tool, "bash"]),
              ("bash", ["bash", "-c", bash_tab, "bash"])]
    if shutil.which("zsh"):
        shells.append(("zsh", ["zsh", "-f", "-c", zsh_tab, "zsh"]))
    if shutil.which("fish"):
        shells.append(("fish", ["fish", "--no-config", "--interactive", "-c", fish_tab]))
    shell_env = dict(env, PATH=os.path.join(args.work, "bin") + ":" + env["PATH"], TERM="dumb")

    def timed(cmd, count):
        # Processor time (user and system) of the shell and every process
        # it started: what a Tab costs, whatever else the machine runs.
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        r = subprocess.run(cmd + [str(count)], env=shell_env, cwd=args.work, capture_output=True, text=True, check=False)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if r.returncode != 0:
            sys.exit(f"completion in {cmd[0]} failed: {r.stderr[-300:]}")
        return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

    # The shells take turns, five rounds, so that the machine's drift
    # touches each alike; the fastest round counts.
    samples = {label: [] for label, _ in shells}
    for round_ in range(ROUNDS):
        for label, cmd in shells:
            with Watched(f"completion in {label}"):
                samples[label].append((timed(cmd, TABS) - timed(cmd, 0)) / TABS * 1e3)
        say(f"completion, round {round_ + 1} of {ROUNDS}: " +
            ", ".join(f"{label} {min(ms):.2f} ms" for label, ms in samples.items()) + " a Tab so far (fastest)")
    per_tab = {label: min(ms) for label, ms in samples.items()}
    return per_tab


def commit_measured(source):
    """The commit measured, marked when the tree has changes of its own."""
    def git(*argv):
        return subprocess.run(["git", "-C", source] + list(argv), capture_output=True, text=True, check=False)
    head = git("rev-parse", "--short=10", "HEAD").stdout.strip() or "unknown"
    dirty = git("status", "--porcelain", "--untracked-files=no").stdout.strip()
    return head + (" with uncommitted changes" if dirty else "")


def machine():
    cpu = "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return "%s, %d cores, %s %s" % (cpu, os.cpu_count() or 0, platform.system(), platform.release())


def main():
    args = parse_args()
    commands = prepare_work(args)
    env = environment(args.work)
    cwd = args.work
    # A first update run, so that every timed update run finds the same file.
    spawn_wait(commands[1][1], env, cwd)

    measured = commit_measured(args.source)
    say(f"measuring {measured}")
    instr, rss = {}, {}
    for name, cmd in commands:
        instr[name] = instructions(cmd, env, cwd, name)
        rss[name] = peak_rss_kib(args.peak_rss, cmd, env, cwd)
        say(f"{name}: 1 run, {instr[name]} instructions; peak RSS {rss[name]} KiB (median of 5)")
    walls, wall_method = wall_times(commands, env, cwd, args.runs)
    tabs = completion_times(args, env)
    scale_rows = scale(args)
    large = large_update(args, env)
    with Watched("--report's peak memory"):
        report_rss = report_memory(args, env)
    say("--report's peak memory: 5 runs each of 4 files")
    with Watched("micro benchmarks"):
        micro_rows = micro(args)
    say(f"micro benchmarks: {len(micro_rows)} of them")
    with Watched("saves beside leftovers"):
        left_means, left_how = leftover_saves(args, env)
    say("saves beside leftovers: 60 runs each")

    fs = subprocess.run(["stat", "-f", "-c", "%T", args.work], capture_output=True, text=True).stdout.strip()
    lines = [f"# ovprintconf benchmark", "",
             f"{datetime.date.today().isoformat()}, commit {measured}; {machine()}; work directory on {fs}.", "",
             "## End to end, one run each, ratios to /bin/true", "",
             "| command | instructions | × true | wall (µs) | × true | peak RSS (KiB) | × true |",
             "|---|---:|---:|---:|---:|---:|---:|"]
    t = "/bin/true"
    for name, _ in commands:
        lines.append("| %s | %d | %.2f | %.0f | %.2f | %d | %.2f |" % (
            name, instr[name], instr[name] / instr[t], walls[name] * 1e6, walls[name] / walls[t],
            rss[name], rss[name] / rss[t]))
    lines += ["", f"Instructions: valgrind --tool=callgrind (user space). Wall time: {wall_method}. "
                  "Peak RSS: ru_maxrss, median of 5 runs.", ""]

    leftover_ratio = left_means["leftovers"] / left_means["empty"]
    lines += ["## A save beside leftovers it may not remove", "",
              "| directory | wall (µs) | × empty |", "|---|---:|---:|",
              "| the settings file alone | %.0f | 1.00 |" % (left_means["empty"] * 1e6),
              "| and %d leftovers | %.0f | %.2f |" % (LEFTOVERS, left_means["leftovers"] * 1e6, leftover_ratio), "",
              f"Leftovers: {left_how}; mean of 60 runs each.", ""]

    lines += ["## Micro (Google Benchmark)", "", "| benchmark | time per call | rate |", "|---|---:|---:|"]
    lines += ["| %s | %s | %s |" % row for row in micro_rows]

    lines += ["", "## Readers on large inputs (one process per input)", "",
              "| reader | input | CPU seconds | × previous | peak RSS (KiB) |", "|---|---|---:|---:|---:|"]
    checks = []
    linear = []
    notes_large = []
    for kind in ("rc", "func"):
        previous = None
        for label, _ in SIZES:
            secs, kib, count = scale_rows[(kind, label)]
            factor = "" if previous is None else "%.1f" % (secs / previous)
            if previous is not None and label != "1 MB":
                ratio = count / previous_count
                linear.append(f"{kind} reader {label}: {ratio:.1f} × the instructions of a tenth of it"
                              f"{'' if SCALE_LOW <= ratio <= SCALE_HIGH else ' (not linear)'}")
            lines.append("| %s | %s | %.6f | %s | %d |" % (
                "settings" if kind == "rc" else "capability", label, secs, factor, kib))
            previous = secs
            previous_count = count
        grow = scale_rows[(kind, "100 MB")][1] - scale_rows[(kind, "1 KB")][1]
        checks.append((f"{kind} reader peak RSS at 100 MB is {grow:+d} KiB from 1 KB", grow <= RSS_FLAT_KIB))

    lines += ["", "## One change to a 100 MB file, instructions per byte", "",
              "| file | ovprintconf update | sed -i | git config --replace-all | cheapest |", "|---|---:|---:|---:|---|"]
    for shape, _, _ in SHAPES:
        row = {name: large[(shape, name)] for name in ["ovprintconf update"] + PEERS}
        lines.append("| %s | %.2f | %.2f | %.2f | %s |" % (
            shape, row["ovprintconf update"], row["sed -i"], row["git config --replace-all"], min(row, key=row.get)))
    lines += ["", "The update reads every byte and checks each line; it reads the file twice more than sed -i",
              "does: once for the digest of the bytes it read, and once just before its rename to see that",
              "they are still those bytes. Where a peer is cheaper, the last column names it.", ""]
    own = tabs["tool's own --complete run, from bash"]
    lines += ["## Completion, one Tab at \"ovprintconf_tk201 -md \"", "",
              "| shell | ms a Tab | × the tool's own run |", "|---|---:|---:|"]
    lines += ["| %s | %.2f | %.2f |" % (label, ms, ms / own) for label, ms in tabs.items()]
    lines += ["", f"Processor time (user and system) of the shell and the processes it starts, {TABS} Tabs in one",
              f"shell less the shell's start alone, the fastest of {ROUNDS} rounds. The tool's own run: started from",
              "bash and its answer read by bash, as a Tab does (mapfile from a process substitution).", ""]
    lines += ["## --report's peak memory", "", "| settings file | 1 KB (KiB) | 100 MB (KiB) |", "|---|---:|---:|"]
    for kind in ("plain lines", "\\x01 bytes"):
        lines.append("| %s | %d | %d |" % (kind, report_rss[(kind, "1 KB")], report_rss[(kind, "100 MB")]))
    for kind in ("plain lines", "\\x01 bytes"):
        grow = report_rss[(kind, "100 MB")] - report_rss[(kind, "1 KB")]
        checks.append((f"--report on 100 MB of {kind}: {grow} KiB more than on 1 KB, within the file's size and "
                       f"{RSS_FLAT_KIB} KiB", grow <= (100 << 10) + RSS_FLAT_KIB))
    # Each shape beside sed -i, which reads every byte as cheaply as a
    # program can; the old shape beside git config too, as before.
    for shape, _, _ in SHAPES:
        mine = large[(shape, "ovprintconf update")]
        for other in PEERS:
            text = (f"one change to a 100 MB file ({shape}): {mine:.2f} instructions per byte, "
                    f"{other} {large[(shape, other)]:.2f}")
            if other == "sed -i" or shape.startswith("old shape"):
                checks.append((text, mine <= large[(shape, other)]))
            else:
                notes_large.append(text + (" (cheaper)" if large[(shape, other)] < mine else ""))
    # An update costs no more than /bin/true: its own work beyond the
    # system calls it makes is small beside a dynamic program's start.
    checks.append((f"full update run: {instr['full update run']} instructions, /bin/true {instr[t]} "
                   f"({instr['full update run'] / instr[t]:.2f} ×)", instr["full update run"] <= instr[t]))
    # Bash completion costs at most 1.6 × the tool's own --complete run: one
    # run of the tool a Tab and no subshell.
    checks.append((f"bash completion: {tabs['bash']:.2f} ms a Tab, the tool's own --complete run {own:.2f} ms "
                   f"({tabs['bash'] / own:.2f} ×, at most {TAB_RATIO})", tabs["bash"] <= TAB_RATIO * own))
    # What a user feels: each mode of the make install build beside git
    # config doing the same kind of thing to a file of the same size.
    for mode, git in [(m, GIT_GET) for m in READING] + [(m, GIT_SET) for m in CHANGING]:
        checks.append((f"{mode}: {instr[mode]} instructions, {git} {instr[git]} "
                       f"({instr[mode] / instr[git]:.2f} ×)", instr[mode] < instr[git]))
    # The binary the package ships links the C++ runtime as the distribution
    # does: the loader's binding of it at start-up is the distribution's cost.
    notes = [f"{name}: {instr[name] / instr[t]:.2f} × true, {instr[name] / instr[GIT_GET]:.2f} × {GIT_GET}"
             for name, _ in commands if name.startswith("packaged ")]
    notes += linear
    notes += notes_large
    floor = instr[FLOOR]
    notes.append(f"the tool's own work in a full update run: {instr['full update run'] - floor} instructions beyond "
                 f"{FLOOR} ({floor})")
    notes += [f"completion, {label}: {ms:.2f} ms a Tab ({ms / own:.2f} × the tool's own run)"
              for label, ms in tabs.items() if label not in ("bash", "tool's own --complete run, from bash")]
    notes.append(f"a save beside {LEFTOVERS} leftovers: {leftover_ratio:.2f} × one in an empty directory")
    lines += ["", "## Budget", ""]
    lines += ["- %s %s" % ("✓" if ok else "✗ FAILS:", text) for text, ok in checks]
    lines += ["", "Reported, not gated:", ""]
    lines += ["- %s" % text for text in notes]
    table = "\n".join(lines) + "\n"
    print(table)
    if args.write:
        with open(args.write, "w") as f:
            f.write(table)
    return 0 if all(ok for _, ok in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
