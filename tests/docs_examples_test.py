#!/usr/bin/env python3
"""Runs the console examples of the docs and compares what they print.

A ```console block whose first line starts with "$ " and whose commands run
the tool (ovprintconf_<model>) is an example: each "$ " line is a command,
the lines after it up to the next command are what it prints (standard
output and standard error together, as a pipe gets them: no hints). The blocks of one page run in order, in one shell per
block, on one fresh copy of the sample driver tree installed as the driver
installs it (directories 0755, capability files 0644, settings files 0666),
with a command ovprintconf_<model> for every sample model on the PATH.
Pages show the installed driver root /opt/orvane: it stands for the scratch
root in commands and in output. Blocks in ```sh, console blocks with a
"# " prompt (root's setup of a machine) and console blocks that do not run
the tool (make, git) are not run here.

A page given with --after-demo (the README, whose tour goes on from where
make demo ends) runs its blocks right after the demo, on the tree the demo
made and with its commands, as a newcomer types them.

usage: docs_examples_test.py TOOL ROOT SAMPLE [--after-demo DEMO_SCRIPT PAGE] PAGE_OR_DIR...
  TOOL    the tool, built with ROOT as its driver root
  ROOT    the scratch driver root (made afresh for each page)
  SAMPLE  the sample driver tree to copy
With --print, shows what each example prints instead of comparing.
"""

import difflib
import os
import shutil
import subprocess
import sys

SHOWN_ROOT = "/opt/orvane"
MARK = "\x1eend of command\x1e"


def console_blocks(path):
    """Yields (line number, [lines]) of each runnable console block."""
    with open(path, encoding="utf-8") as page:
        lines = page.read().split("\n")
    i = 0
    while i < len(lines):
        if lines[i].strip() == "```console":
            start = i + 1
            i += 1
            body = []
            while i < len(lines) and lines[i].strip() != "```":
                body.append(lines[i])
                i += 1
            commands = [line for line in body if line.startswith("$ ")]
            if body and body[0].startswith("$ ") and any("ovprintconf_" in line for line in commands):
                yield start + 1, body
        i += 1


def split_commands(body):
    """[(command, [expected lines])] of one block."""
    commands = []
    for line in body:
        if line.startswith("$ "):
            commands.append((line[2:], []))
        else:
            commands[-1][1].append(line)
    return commands


def fresh_tree(tool, root, sample):
    """The sample tree as the driver installs it, and a bin directory."""
    top = os.path.dirname(os.path.dirname(root))
    shutil.rmtree(top, ignore_errors=True)
    shutil.copytree(sample, root)
    for dirpath, _, filenames in os.walk(root):
        os.chmod(dirpath, 0o755)
        for name in filenames:
            os.chmod(os.path.join(dirpath, name), 0o666 if name.endswith("rc") else 0o644)
    bin_dir = os.path.join(top, "bin")
    os.makedirs(bin_dir)
    for model in sorted(os.listdir(root)):
        os.symlink(tool, os.path.join(bin_dir, "ovprintconf_" + model))
    home = os.path.join(top, "home")
    os.makedirs(home)
    return bin_dir, home


def run_block(commands, root, bin_dir, home):
    """What each command of a block printed, as the page would show it."""
    script = []
    for command, _ in commands:
        script.append(command.replace(SHOWN_ROOT, root) + " 2>&1")
        # The marker keeps the command's status for a following "echo $?".
        script.append(f"__status=$?; printf '\\n{MARK}\\n'; (exit $__status)")
    env = {
        "PATH": bin_dir + ":/usr/bin:/bin",
        "HOME": home,
        "LC_ALL": "C.UTF-8",
    }
    result = subprocess.run(["bash", "--norc", "--noprofile"], input="\n".join(script) + "\n", cwd=home, env=env,
                            capture_output=True, text=True, errors="backslashreplace", check=False)
    if result.stderr:
        sys.stderr.write(result.stderr)
    chunks = result.stdout.split(MARK + "\n")
    outputs = []
    for chunk in chunks[:len(commands)]:
        # The marker starts with a newline of its own.
        chunk = chunk[:-1] if chunk.endswith("\n") else chunk
        lines = chunk.replace(root, SHOWN_ROOT).split("\n")
        if lines[-1] == "":
            lines.pop()
        outputs.append(lines)
    while len(outputs) < len(commands):
        outputs.append(["(the block's shell ended before this command)"])
    return outputs


def pages_of(arguments):
    for argument in arguments:
        if os.path.isdir(argument):
            for name in sorted(os.listdir(argument)):
                if name.endswith(".md"):
                    yield os.path.join(argument, name)
        else:
            yield argument


def run_demo(demo, tool, root, sample, home):
    """The demo as make demo runs it, on the scratch tree: its driver tree and
    its commands are those the page goes on with."""
    top = os.path.dirname(os.path.dirname(root))
    result = subprocess.run(["bash", demo, tool, sample, top], cwd=home, capture_output=True, text=True,
                            env={"PATH": "/usr/bin:/bin", "HOME": home, "LC_ALL": "C.UTF-8"}, check=False)
    if result.returncode != 0:
        sys.stderr.write(result.stdout + result.stderr)
        raise SystemExit("the demo failed with status %d" % result.returncode)


def run_page(page, tool, root, sample, show, demo=None):
    """(examples run, examples that differ) of one page, on a fresh tree
    (after the demo, where one is given)."""
    blocks = list(console_blocks(page))
    if not blocks:
        return 0, 0
    bin_dir, home = fresh_tree(tool, root, sample)
    if demo:
        run_demo(demo, tool, root, sample, home)
    examples = failures = 0
    for line_number, body in blocks:
        commands = split_commands(body)
        outputs = run_block(commands, root, bin_dir, home)
        for (command, expected), actual in zip(commands, outputs):
            examples += 1
            if show:
                print("$ " + command)
                print("\n".join(actual))
            elif actual != expected:
                failures += 1
                print(f"{page}:{line_number}: $ {command}")
                sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
                    expected, actual, "as the page shows it", "as the tool prints it", lineterm=""))
    return examples, failures


def main(argv):
    show = "--print" in argv
    argv = [a for a in argv if a != "--print"]
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    tool, root, sample = (os.path.abspath(a) for a in argv[:3])
    rest = argv[3:]
    pages = []
    while rest:
        if rest[0] == "--after-demo" and len(rest) >= 3:
            pages.append((rest[2], os.path.abspath(rest[1])))
            rest = rest[3:]
        else:
            pages += [(page, None) for page in pages_of(rest[:1])]
            rest = rest[1:]
    examples = failures = 0
    for page, demo in pages:
        ran, differ = run_page(page, tool, root, sample, show, demo)
        examples += ran
        failures += differ
    if examples == 0:
        print("no console example found in " + " ".join(page for page, _ in pages))
        return 1
    print(f"{examples} examples run, {failures} differ from what the page shows")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
