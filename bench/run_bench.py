#!/usr/bin/env python3
"""Measures ovprintconf and prints one table.

End to end: user-space instructions (callgrind), wall time (hyperfine, or a
spawn loop when it is missing) and peak resident memory of every mode, of the
make install build and of the binary the package ships, against /bin/true
and `git config --file` reading and setting a key of a file of the same
size. Micro: the readers and the command-line walk (Google Benchmark).
Scale: the readers on 1 KB to 100 MB. One change to a 100 MB file against
sed -i and git config --replace-all.

Gates only what a user feels, and exits 1 when one does not hold: every mode
of the make install build costs fewer instructions than git config (reading
a key for the reading modes, setting one for the changing modes), the 100 MB
change fewer than sed -i and git config --replace-all, and the readers'
memory stays flat from 1 KB to 100 MB. Everything else is reported.
"""
import argparse
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The modes, each against git config doing the same kind of thing.
READING = ["listing", "show mode", "get mode", "json mode", "choices mode", "dry-run mode"]
CHANGING = ["full update run", "normalise run", "reset mode"]
GIT_GET = "git config --get"
GIT_SET = "git config (set)"
SCALE_LOW, SCALE_HIGH = 8.0, 12.0
RSS_FLAT_KIB = 1024
SIZES = [("1 KB", 1 << 10), ("1 MB", 1 << 20), ("10 MB", 10 << 20), ("100 MB", 100 << 20)]
# A save beside 100 K leftovers it may not remove, against one in an empty
# directory: the look for leftovers has a bounded cost.
LEFTOVERS = 100_000
NOBODY = 65534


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
    return ([("/bin/true", ["/bin/true"])] + [(name, [tool] + argv) for name, argv in modes] +
            [("packaged " + name, [packaged] + argv) for name, argv in modes] +
            [(GIT_GET, [git, "config", "--file", gitconfig, "--get", "printer.setting5"]),
             (GIT_SET, [git, "config", "--file", gitconfig, "printer.setting5", "x"])])


def environment(work):
    # The same small environment for every command: start-up cost depends on it.
    return {"PATH": "/usr/bin:/bin", "HOME": work, "LC_ALL": "C", "GIT_CONFIG_NOSYSTEM": "1"}


def instructions(cmd, env, cwd):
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
    """Mean seconds per run of each command."""
    hyperfine = shutil.which("hyperfine")
    if hyperfine:
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            argv = [hyperfine, "-N", "--warmup", "30", "--runs", str(runs), "--export-json", out.name, "--style", "none"]
            for name, cmd in commands:
                argv += ["--command-name", name, " ".join(cmd)]
            subprocess.run(argv, env=env, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            results = json.load(open(out.name))["results"]
            return {r["command"]: r["mean"] for r in results}, "hyperfine -N, mean of %d runs" % runs
    old = os.getcwd()
    os.chdir(cwd)
    means = {}
    try:
        for name, cmd in commands:
            samples = []
            for _ in range(runs):
                start = time.perf_counter()
                spawn_wait(cmd, env, cwd)
                samples.append(time.perf_counter() - start)
            means[name] = statistics.mean(samples)
    finally:
        os.chdir(old)
    return means, "spawn loop, mean of %d runs (install hyperfine for a finer figure)" % runs


def generate(path, size, head, block):
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    with open(path, "w") as f:
        f.write(head)
        written = len(head)
        chunk = block * max(1, (64 << 10) // len(block))
        while written < size:
            piece = chunk[: size - written]
            f.write(piece)
            written += len(piece)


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
    for _ in range(5):
        for kind, label, size, path in inputs:
            repeat = str(max(3, (200 << 20) // (size * 4)))
            r = subprocess.run(pin + [args.scale, kind, path, repeat], capture_output=True, text=True, check=True)
            times.setdefault((kind, label), []).append(float(r.stdout))
    for kind, label, size, path in inputs:
        rss = peak_rss_kib(args.peak_rss, [args.scale, kind, path], {}, args.data)
        # Linearity is judged on instructions, which do not depend on what
        # the caches hold: 10 MB can stay in a cache where 100 MB cannot.
        instr = instructions([args.scale, kind, path], {}, args.data)
        rows[(kind, label)] = (min(times[(kind, label)]), rss, instr)
    return rows


def large_update(args, env):
    """Instructions per byte of one change to a 100 MB file: the tool, sed -i, git config --replace-all."""
    size = 100 << 20
    rc_source = os.path.join(args.data, f"rc-{size}")
    git_source = os.path.join(args.data, f"gitconfig-{size}")
    generate(git_source, size, "[printer]\n", "\tmedia = Glossy\n\tresolution = High\n\tbrightness = 5\n")
    work = os.path.join(args.work, "large")
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "file")
    tool = os.path.join(args.work, "bin", "ovprintconf_tk201")
    git = shutil.which("git") or "git"
    per_byte = {}
    for name, source, cmd in [
        ("ovprintconf update", rc_source, [tool, "-rcfile", path, "-md", "Inkjet"]),
        ("sed -i", rc_source, ["sed", "-i", "s/^Media=.*/Media=Inkjet/", path]),
        # Every third line sets the key again: --replace-all writes them all.
        ("git config --replace-all", git_source,
         [git, "config", "--file", path, "--replace-all", "printer.media", "Inkjet"]),
    ]:
        # Once to see it succeed, then measured, each time on a fresh copy.
        shutil.copyfile(source, path)
        r = subprocess.run(cmd, env=env, cwd=work, capture_output=True, check=False)
        if r.returncode != 0:
            sys.exit(f"{name} failed on the 100 MB file: {r.stderr.decode()[-300:]}")
        shutil.copyfile(source, path)
        per_byte[name] = instructions(cmd, env, work) / os.path.getsize(source)
        os.unlink(path)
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

    instr = {name: instructions(cmd, env, cwd) for name, cmd in commands}
    rss = {name: peak_rss_kib(args.peak_rss, cmd, env, cwd) for name, cmd in commands}
    walls, wall_method = wall_times(commands, env, cwd, args.runs)
    scale_rows = scale(args)
    large = large_update(args, env)
    report_rss = report_memory(args, env)
    micro_rows = micro(args)
    left_means, left_how = leftover_saves(args, env)

    fs = subprocess.run(["stat", "-f", "-c", "%T", args.work], capture_output=True, text=True).stdout.strip()
    lines = [f"# ovprintconf benchmark", "",
             f"{datetime.date.today().isoformat()}, {machine()}; work directory on {fs}.", "",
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
              "| command | instructions per byte |", "|---|---:|"]
    lines += ["| %s | %.1f |" % (name, value) for name, value in large.items()]
    lines += ["", "The update reads the file twice more than sed -i does: once for the digest of the bytes",
              "it read, and once just before its rename to see that they are still those bytes.", ""]
    lines += ["## --report's peak memory", "", "| settings file | 1 KB (KiB) | 100 MB (KiB) |", "|---|---:|---:|"]
    for kind in ("plain lines", "\\x01 bytes"):
        lines.append("| %s | %d | %d |" % (kind, report_rss[(kind, "1 KB")], report_rss[(kind, "100 MB")]))
    for kind in ("plain lines", "\\x01 bytes"):
        grow = report_rss[(kind, "100 MB")] - report_rss[(kind, "1 KB")]
        checks.append((f"--report on 100 MB of {kind}: {grow} KiB more than on 1 KB, within the file's size and "
                       f"{RSS_FLAT_KIB} KiB", grow <= (100 << 10) + RSS_FLAT_KIB))
    mine = large["ovprintconf update"]
    for other in ("sed -i", "git config --replace-all"):
        checks.append((f"one change to a 100 MB file: {mine:.1f} instructions per byte, {other} {large[other]:.1f}",
                       mine < large[other]))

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
