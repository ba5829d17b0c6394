#!/usr/bin/env python3
"""Prints each test CTest skipped with its reason, from CTest's JUnit report.

CTest marks a skipped test "***Skipped" and keeps its output to itself; the
reason is in that output: after GoogleTest's "file:line: Skipped" line, or
as the last line a test script prints before it exits with status 77.
usage: skip_reasons.py JUNIT_XML   (ctest --output-junit writes it)
"""

import sys
import xml.etree.ElementTree as ET


def reason(output):
    lines = [line for line in output.splitlines() if line.strip()]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            after = [rest for rest in lines[i + 1:] if not rest.startswith("[")]
            return after[0] if after else "no reason given"
    return lines[-1] if lines else "no reason given"


def main(argv):
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    try:
        suite = ET.parse(argv[0]).getroot()
    except (OSError, ET.ParseError) as error:
        print(f"skip_reasons.py: no report to read: {error}", file=sys.stderr)
        return 1
    skipped = [case for case in suite.iter("testcase") if case.find("skipped") is not None]
    if skipped:
        print(f"{len(skipped)} {'test' if len(skipped) == 1 else 'tests'} skipped, and why:")
        for case in skipped:
            out = case.find("system-out")
            print(f"  {case.get('name')}: {reason(out.text or '' if out is not None else '')}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
