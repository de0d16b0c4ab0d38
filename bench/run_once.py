#!/usr/bin/env python3
"""Runs every benchmark of one benchmark program once, to see that each still
runs to its end; the figures are not looked at.

    run_once.py BENCHMARK_PROGRAM

Benchmarks with a fixed count run once (TAVIK_BENCH_ONCE), the others for a
few milliseconds. Fails when the program does not exit 0, when a benchmark
reported an error (Google Benchmark still exits 0 then: the JSON result
says "error_occurred"), or when a benchmark the program lists gave no result.
"""

import json
import os
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} BENCHMARK_PROGRAM", file=sys.stderr)
        return 2
    program = argv[1]
    # Nor do they ask the router of the network they run on for a port.
    env = dict(os.environ, TAVIK_BENCH_ONCE="1", TAVIK_NO_ROUTER="1")
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    # As in the tests, the programs' chime never reaches the sound server of
    # whoever runs them, nor starts one.
    env["PULSE_SERVER"] = "unix:/nonexistent/tavik-tests-have-no-sound-server"

    listed = subprocess.run([program, "--benchmark_list_tests=true"], env=env,
                            stdout=subprocess.PIPE, text=True, check=False)
    if listed.returncode != 0:
        print(f"run_once: listing the benchmarks exited {listed.returncode}", file=sys.stderr)
        return 1
    names = [line for line in listed.stdout.splitlines() if line.strip()]
    if not names:
        print("run_once: the program lists no benchmark", file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory(prefix="tavik-bench-") as tmp:
        out = os.path.join(tmp, "result.json")
        run = subprocess.run([program, "--benchmark_min_time=0.01", f"--benchmark_out={out}",
                              "--benchmark_out_format=json"], env=env, check=False)
        if run.returncode != 0:
            print(f"run_once: the program exited {run.returncode}", file=sys.stderr)
            return 1
        try:
            with open(out, encoding="utf-8") as f:
                results = json.load(f).get("benchmarks", [])
        except (OSError, ValueError) as e:
            print(f"run_once: no readable result: {e}", file=sys.stderr)
            return 1

    failures = 0
    for r in results:
        if r.get("error_occurred"):
            print(f"run_once: {r.get('name')}: error: {r.get('error_message')}", file=sys.stderr)
            failures += 1
    ran = {r.get("run_name", r.get("name")) for r in results}
    for name in names:
        if name not in ran:
            print(f"run_once: {name}: no result", file=sys.stderr)
            failures += 1
    if failures:
        return 1
    print(f"run_once: all {len(names)} benchmarks ran once without an error")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
