#!/usr/bin/env python3
"""Runs clang-tidy on source files, skipping each one that an earlier run found clean with the
same inputs: the same file and project headers (content), the same compile command, the same
.clang-tidy and the same clang-tidy. Only clean results are kept, so a file with findings is
checked again every time, and with an empty cache every file is checked.

    scripts/tidy_cached.py --build build --cache DIR [--jobs N] [--extra-arg ARG]... FILE...

The headers a file includes are read from the build's dependency log (ninja -t deps), so the
build must have compiled the files first; a file without dependencies there is always checked.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

EXTRA_ARGS = ["--extra-arg=-Wno-unknown-warning-option"]


def file_digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def dependencies(build):
    """Object file -> the files its compilation read, as ninja recorded them."""
    result = {}
    output = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                            capture_output=True, text=True).stdout
    current = None
    for line in output.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            result[current] = []
        elif current is not None:
            result[current].append(line.strip())
    return result


def object_of(command):
    words = shlex.split(command)
    return words[words.index("-o") + 1] if "-o" in words else None


def configurations(source, root):
    """The .clang-tidy files that rule a source: its folder's and each one above, to the root."""
    found = []
    folder = os.path.dirname(os.path.join(root, source))
    while True:
        candidate = os.path.join(folder, ".clang-tidy")
        if os.path.exists(candidate):
            found.append(candidate)
        if folder == root or len(folder) <= len(root):
            return found
        folder = os.path.dirname(folder)


def key_of(source, entry, root, build, deps, common):
    """The cache key of one file, or None when its inputs are not all known."""
    command = entry.get("command") or shlex.join(entry["arguments"])
    reads = deps.get(object_of(command) or "")
    if not reads:
        return None
    digest = hashlib.sha256(common.encode())
    for configuration in configurations(source, root):
        digest.update(file_digest(configuration).encode())
    # The clone's folder is no input: a clone elsewhere with the same files hits.
    digest.update(command.replace(root, "<root>").encode())
    for path in reads:
        full = os.path.normpath(os.path.join(build, path))
        if full.startswith(root + os.sep):
            digest.update(os.path.relpath(full, root).encode())
            digest.update(file_digest(full).encode())
        else:
            # A system header changes only with its package: its size and time stand for it.
            status = os.stat(full)
            digest.update(f"{full} {status.st_size} {status.st_mtime_ns}".encode())
    return digest.hexdigest()


def check(source, build, extra_args):
    run = subprocess.run(["clang-tidy", "-p", build, "--quiet", *extra_args, source],
                         capture_output=True, text=True)
    lines = [line for line in (run.stdout + run.stderr).splitlines()
             if "warnings generated" not in line]
    clean = run.returncode == 0 and not any("error:" in line for line in lines)
    return clean, "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--extra-arg", action="append", default=[],
                        help="passed to clang-tidy as --extra-arg (a cross build's target and headers)")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()

    root = os.getcwd()
    build = os.path.abspath(options.build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        entries = {os.path.normpath(entry["file"]): entry for entry in json.load(commands)}
    deps = dependencies(build)
    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True,
                             text=True).stdout
    extra_args = EXTRA_ARGS + [f"--extra-arg={arg}" for arg in options.extra_arg]
    common = version + " ".join(extra_args)
    os.makedirs(options.cache, exist_ok=True)

    to_check = []
    skipped = 0
    for source in options.files:
        entry = entries.get(os.path.join(root, source))
        key = key_of(source, entry, root, build, deps, common) if entry else None
        if key and os.path.exists(os.path.join(options.cache, key)):
            skipped += 1
        else:
            to_check.append((source, key))

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        results = pool.map(lambda item: (item, check(item[0], build, extra_args)), to_check)
        for (source, key), (clean, text) in results:
            if text:
                print(text, flush=True)
            if not clean:
                failed += 1
                print(f"clang-tidy: findings in {source}", file=sys.stderr)
            elif key:
                open(os.path.join(options.cache, key), "w", encoding="utf-8").close()
    print(f"clang-tidy: {len(to_check)} files checked, {skipped} unchanged since a clean check, "
          f"{failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
