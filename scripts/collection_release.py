#!/usr/bin/env python3
"""The Ansible collection's release notes, without antsibull-changelog.

  collection_release.py check COLLECTION_DIR
      galaxy.yml's version is the newest release of changelogs/changelog.yaml
      and of CHANGELOG.rst, CHANGELOG.rst has every release of the data, and
      every fragment in changelogs/fragments/ can be read. Prints the version.

  collection_release.py released COLLECTION_DIR
      for a release of the tool: the collection is released too, that is no
      fragment waits, and nothing in it changed since the commit that last
      moved galaxy.yml's version (from the clone's history; a shallow clone
      is refused). Prints the version.

  collection_release.py release COLLECTION_DIR --date YYYY-MM-DD
                        [--summary TEXT] [--version X.Y.Z]
      releases the fragments: the next version (major for breaking, major or
      removed changes, minor for minor changes or deprecations, else patch;
      --version says another) into galaxy.yml, the release into
      changelogs/changelog.yaml and CHANGELOG.rst, the fragments removed.

The data keeps antsibull-changelog's format (changelogs/config.yaml), so
that tool can take over; this script reads only the part of YAML the
fragments and the data use (sections of list items, plain or quoted), and
refuses anything else rather than guess. Python 3's standard library only.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import textwrap

# CHANGELOG.rst's sections in changelogs/config.yaml's order.
SECTIONS = (
    ("release_summary", "Release Summary"),
    ("major_changes", "Major Changes"),
    ("minor_changes", "Minor Changes"),
    ("breaking_changes", "Breaking Changes / Porting Guide"),
    ("deprecated_features", "Deprecated Features"),
    ("removed_features", "Removed Features (previously deprecated)"),
    ("security_fixes", "Security Fixes"),
    ("bugfixes", "Bugfixes"),
    ("known_issues", "Known Issues"),
)
KNOWN = {key for key, _ in SECTIONS} | {"trivial"}
VERSION = re.compile(r"^(\d+)\.(\d+)\.(\d+)$")


class Unreadable(Exception):
    pass


def scalar(text, where):
    """A plain or quoted YAML scalar of one logical line."""
    text = text.strip()
    if text.startswith('"'):
        try:
            return json.loads(text)
        except ValueError:
            raise Unreadable("%s: a double-quoted string this script cannot read" % where)
    if text.startswith("'"):
        if not text.endswith("'") or len(text) < 2:
            raise Unreadable("%s: an unterminated single-quoted string" % where)
        return text[1:-1].replace("''", "'")
    if not text or text[0] in "[]{}>|*&!%@`#,?" or ": " in text or " #" in text:
        raise Unreadable("%s: %r is no plain scalar this script can read" % (where, text))
    return text


def read_fragment(path):
    """{section: [text, ...]} (release_summary: text) of one fragment."""
    sections = {}
    key = None
    item = None  # [lines] of the item being read

    def close():
        if item is not None:
            sections[key].append(scalar(" ".join(item), path))

    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = "%s:%d" % (path, number)
            if not line.strip() or line.lstrip().startswith("#") or line == "---":
                continue
            top = re.match(r"^([a-z_]+):(?: (.*))?$", line)
            if top:
                close()
                item = None
                key = top.group(1)
                if key not in KNOWN:
                    raise Unreadable("%s: no section %s" % (where, key))
                if key in sections:
                    raise Unreadable("%s: %s twice" % (where, key))
                if key == "release_summary":
                    if not top.group(2):
                        raise Unreadable("%s: release_summary is one line of text" % where)
                    sections[key] = scalar(top.group(2), where)
                    key = None
                elif top.group(2):
                    raise Unreadable("%s: %s is a list" % (where, key))
                else:
                    sections[key] = []
            elif key and line.startswith("  - "):
                close()
                item = [line[4:]]
            elif key and item is not None and line.startswith("    "):
                item.append(line.strip())
            else:
                raise Unreadable("%s: a line this script cannot read: %r" % (where, line))
    close()
    for name, value in sections.items():
        if name != "release_summary" and not value:
            raise Unreadable("%s: %s has no items" % (path, name))
    return sections


def fragments(coll):
    folder = os.path.join(coll, "changelogs", "fragments")
    names = sorted(n for n in os.listdir(folder) if n.endswith((".yml", ".yaml"))) if os.path.isdir(folder) else []
    return [(os.path.join(folder, n), read_fragment(os.path.join(folder, n))) for n in names]


def galaxy_version(coll):
    with open(os.path.join(coll, "galaxy.yml"), encoding="utf-8") as f:
        found = re.findall(r"^version: *(\S+) *$", f.read(), re.M)
    if len(found) != 1 or not VERSION.match(found[0]):
        raise Unreadable("galaxy.yml: no one version X.Y.Z")
    return found[0]


def key_of(version):
    return tuple(int(part) for part in VERSION.match(version).groups())


def data_releases(coll):
    """The releases of changelogs/changelog.yaml, as {version: date}."""
    with open(os.path.join(coll, "changelogs", "changelog.yaml"), encoding="utf-8") as f:
        text = f.read()
    releases = {}
    current = None
    for line in text.splitlines():
        release = re.match(r"^  (\d+\.\d+\.\d+):$", line)
        if release:
            current = release.group(1)
            releases[current] = None
        date = re.match(r"^    release_date: '(\d{4}-\d{2}-\d{2})'$", line)
        if date and current:
            releases[current] = date.group(1)
    if not releases or None in releases.values():
        raise Unreadable("changelogs/changelog.yaml: a release without its release_date, or none")
    return releases


def rst_releases(coll):
    with open(os.path.join(coll, "CHANGELOG.rst"), encoding="utf-8") as f:
        return re.findall(r"^v(\d+\.\d+\.\d+)\n=+$", f.read(), re.M)


def check(coll):
    version = galaxy_version(coll)
    data = data_releases(coll)
    rst = rst_releases(coll)
    problems = []
    newest = max(data, key=key_of)
    if newest != version:
        problems.append("galaxy.yml says %s, changelogs/changelog.yaml's newest release is %s" % (version, newest))
    if not rst or rst[0] != version:
        problems.append("galaxy.yml says %s, CHANGELOG.rst's newest release is %s" % (version, rst[0] if rst else "none"))
    missing = sorted(set(data) - set(rst), key=key_of)
    if missing:
        problems.append("CHANGELOG.rst lacks %s of changelogs/changelog.yaml" % ", ".join(missing))
    if rst != sorted(rst, key=key_of, reverse=True):
        problems.append("CHANGELOG.rst's releases are not newest first: %s" % ", ".join(rst))
    fragments(coll)  # each one readable, or Unreadable
    return version, problems


def git(coll, *args):
    return subprocess.run(("git", "-C", coll) + args, check=True, capture_output=True, text=True).stdout.strip()


def released(coll):
    """What keeps a release of the tool from leaving the collection behind."""
    version, problems = check(coll)
    waiting = [os.path.basename(path) for path, _ in fragments(coll)]
    if waiting:
        problems.append("fragments wait to be released: %s (docs/releasing.md: release the collection)" %
                        ", ".join(waiting))
    try:
        if git(coll, "rev-parse", "--is-shallow-repository") != "false":
            problems.append("a shallow clone cannot show when the collection was released: "
                            "get the whole history with 'git fetch --unshallow'")
            return version, problems
        moved = git(coll, "log", "-1", "--format=%H", "-G", "^version:", "--", "galaxy.yml")
        if not moved:
            problems.append("no commit set galaxy.yml's version")
            return version, problems
        changed = git(coll, "diff", "--name-only", moved, "HEAD", "--", ".")
        dirty = git(coll, "status", "--porcelain", "--untracked-files=no", "--", ".")
    except (OSError, subprocess.CalledProcessError) as error:
        problems.append("the clone's history cannot be read: %s" % error)
        return version, problems
    files = (changed + "\n" + dirty).split()
    if files:
        shown = ", ".join(files[:4]) + (" and %d more" % (len(files) - 4) if len(files) > 4 else "")
        problems.append("the collection changed since %s was released by %s, and its version did not move: %s" %
                        (version, moved[:7], shown))
    return version, problems


def next_version(version, sections):
    major, minor, patch = key_of(version)
    if any(k in sections for k in ("breaking_changes", "major_changes", "removed_features")):
        return "%d.0.0" % (major + 1)
    if any(k in sections for k in ("minor_changes", "deprecated_features")):
        return "%d.%d.0" % (major, minor + 1)
    return "%d.%d.%d" % (major, minor, patch + 1)


def yaml_item(text, indent):
    """One list item as changelog.yaml writes it, wrapped: plain where YAML
    reads it back as it is, double-quoted (JSON's escapes) otherwise."""
    try:
        plain = scalar(text, "") == text and "\n" not in text and text == text.strip()
    except Unreadable:
        plain = False
    # A line break in either folds to a space when YAML reads it.
    body = text if plain else json.dumps(text, ensure_ascii=False)
    lines = textwrap.wrap(body, 110 - indent, break_long_words=False, break_on_hyphens=False)
    return "%s- %s\n" % (" " * indent, lines[0]) + "".join("%s  %s\n" % (" " * indent, l) for l in lines[1:])


def rst_text(text):
    """Ansible's markup, as CHANGELOG.rst shows it."""
    inner = r"((?:[^()]|\([^()]*\))*)"  # one level of parentheses inside: C((not permitted))
    text = re.sub(r"\bC\(" + inner + r"\)", r"``\1``", text)
    text = re.sub(r"\b[IB]\(" + inner + r"\)", r"*\1*", text)
    return re.sub(r"\b[MOVU]\(" + inner + r"\)", r"\1", text)


def release(coll, date, summary, version):
    found = fragments(coll)
    if not found:
        raise Unreadable("changelogs/fragments/ is empty: nothing to release")
    merged = {}
    for path, sections in found:
        for key, value in sections.items():
            if key == "release_summary":
                if "release_summary" in merged:
                    raise Unreadable("%s: a second release_summary" % path)
                merged[key] = value
            else:
                merged.setdefault(key, []).extend(value)
    if summary:
        merged["release_summary"] = summary
    if "release_summary" not in merged:
        raise Unreadable("no release summary: give --summary or a fragment with release_summary")
    old = galaxy_version(coll)
    new = version or next_version(old, merged)
    if not VERSION.match(new) or key_of(new) <= key_of(old):
        raise Unreadable("%s does not come after %s" % (new, old))
    if not re.match(r"^\d{4}-\d{2}-\d{2}$", date):
        raise Unreadable("--date is YYYY-MM-DD")

    # changelog.yaml: the release appended in the data's own layout.
    block = "  %s:\n    changes:\n" % new
    summary_item = yaml_item(merged["release_summary"], 6).splitlines()
    block += "      release_summary: %s\n" % summary_item[0][8:] + "".join("%s\n" % l for l in summary_item[1:])
    for key, _ in SECTIONS[1:]:
        if key in merged:
            block += "      %s:\n" % key + "".join(yaml_item(t, 8) for t in merged[key])
    block += "    release_date: '%s'\n" % date
    data_path = os.path.join(coll, "changelogs", "changelog.yaml")
    with open(data_path, encoding="utf-8") as f:
        data = f.read()
    with open(data_path, "w", encoding="utf-8") as f:
        f.write(data.rstrip("\n") + "\n" + block)

    # CHANGELOG.rst: the release above the last one.
    section = "v%s\n%s\n\n" % (new, "=" * (len(new) + 1))
    for key, title in SECTIONS:
        if key not in merged:
            continue
        section += "%s\n%s\n\n" % (title, "-" * len(title))
        if key == "release_summary":
            section += rst_text(merged[key]) + "\n\n"
        else:
            section += "".join("- %s\n" % rst_text(t) for t in merged[key]) + "\n"
    rst_path = os.path.join(coll, "CHANGELOG.rst")
    with open(rst_path, encoding="utf-8") as f:
        rst = f.read()
    at = re.search(r"^v\d+\.\d+\.\d+\n=+$", rst, re.M)
    if not at:
        raise Unreadable("CHANGELOG.rst has no release to put this one above")
    with open(rst_path, "w", encoding="utf-8") as f:
        f.write(rst[:at.start()] + section + rst[at.start():])

    galaxy_path = os.path.join(coll, "galaxy.yml")
    with open(galaxy_path, encoding="utf-8") as f:
        galaxy = f.read()
    with open(galaxy_path, "w", encoding="utf-8") as f:
        f.write(re.sub(r"^version: *\S+ *$", "version: %s" % new, galaxy, count=1, flags=re.M))
    for path, _ in found:
        os.remove(path)
    return new


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("check").add_argument("collection")
    sub.add_parser("released").add_argument("collection")
    rel = sub.add_parser("release")
    rel.add_argument("collection")
    rel.add_argument("--date", required=True)
    rel.add_argument("--summary")
    rel.add_argument("--version")
    args = parser.parse_args()
    try:
        if args.command in ("check", "released"):
            version, problems = (check if args.command == "check" else released)(args.collection)
            for problem in problems:
                print("collection_release: %s" % problem, file=sys.stderr)
            if problems:
                return 1
            print(version)
        else:
            print(release(args.collection, args.date, args.summary, args.version))
            version, problems = check(args.collection)
            for problem in problems:
                print("collection_release: %s" % problem, file=sys.stderr)
            return 1 if problems else 0
    except (Unreadable, OSError) as error:
        print("collection_release: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
