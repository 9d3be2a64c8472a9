#!/usr/bin/env python3
"""Names the tests that googletest skipped, with their count, from its XML reports, and fails
when one of them is not named in the document that lists the checks this machine cannot run.
ctest counts a program whose tests skipped as passed, so without this a check that runs nowhere
would look like one that passes.

    scripts/gtest_skips.py DOCUMENT REPORT.xml...
"""

import os
import sys
import xml.etree.ElementTree as ElementTree


def skipped_tests(report):
    """(test name, reason) for each skipped test of one report."""
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if case.get("result") != "skipped":
            continue
        skipped = case.find("skipped")
        message = skipped.get("message", "") if skipped is not None else ""
        # The message starts with the file and line of the skip; its last line is the reason.
        reason = message.strip().splitlines()[-1] if message.strip() else ""
        yield f"{case.get('classname')}.{case.get('name')}", reason


def main(arguments):
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    document, reports = arguments[0], arguments[1:]
    with open(document, encoding="utf-8") as text:
        listed = text.read()
    count = 0
    unlisted = []
    for report in reports:
        program = os.path.splitext(os.path.basename(report))[0]
        for name, reason in skipped_tests(report):
            count += 1
            print(f"skipped: {program} {name} ({reason})")
            if f"`{name}`" not in listed:
                unlisted.append(name)
    print(f"{count} tests skipped")
    for name in unlisted:
        print(f"{name} skipped, but {document} does not name it among the checks that only a "
              "real Windows runs", file=sys.stderr)
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
