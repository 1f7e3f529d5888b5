#!/usr/bin/python3
"""Runs bench_view_drag as it is, then its page-store drags again inside a memory control group
capped at a third of the 1024^3 volume (made here, and skipped with the reason where none can be
made), and prints each drag step's p95 in 60 Hz frames beside its target: one frame in memory, two
from the page store, three under the cap, with nothing killed; the step from 256^3 to 1536^3; and
in memory a 2048 x 2048 x 512 volume (one frame) and a rotated 1024^3 one (two frames). Each
drag's p95 is also given over the three plane copies by plain loops in the same run.

usage: peers_view_drag.py BENCH_VIEW_DRAG_PROGRAM
"""
import json
import os
import subprocess
import sys

SIDE = 1024
CAP = SIDE ** 3 // 3
SOURCES = {0: "memory", 1: "page store, pages only", 2: "page store with its column copy"}


def run(command):
    out = subprocess.run(command, capture_output=True, text=True)
    if out.returncode != 0:
        return out.returncode, []
    found = json.loads(out.stdout)["benchmarks"]
    return 0, [b for b in found if "error_occurred" not in b]


def mount_of_memory_v1():
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            dash = fields.index("-")
            if fields[dash + 1] == "cgroup" and "memory" in fields[dash + 3].split(","):
                return fields[4]
    return None


def make_group():
    """A child of this process's memory group capped at CAP without swap, or (None, reason)."""
    point = mount_of_memory_v1()
    if point is None:
        return None, "no cgroup v1 memory hierarchy is mounted"
    with open("/proc/self/cgroup") as f:
        own = next((l.strip().split(":")[2] for l in f if ":memory:" in l), None)
    if own is None:
        return None, "this process is in no memory group"
    group = os.path.join(point + own.rstrip("/"), f"tarvel-drag-{os.getpid()}")
    try:
        os.mkdir(group)
        with open(os.path.join(group, "memory.limit_in_bytes"), "w") as f:
            f.write(str(CAP))
        swap = os.path.join(group, "memory.memsw.limit_in_bytes")
        if os.access(swap, os.W_OK):
            with open(swap, "w") as f:
                f.write(str(CAP))
    except OSError as e:
        return None, f"the group cannot be made ({e})"
    return group, None


def group_record(group):
    """The group's highest use in bytes and the processes the kernel killed in it."""
    with open(os.path.join(group, "memory.max_usage_in_bytes")) as f:
        peak = int(f.read())
    with open(os.path.join(group, "memory.oom_control")) as f:
        kills = dict(l.split() for l in f).get("oom_kill", "0")
    return peak, int(kills)


def show(results, label, frames):
    for b in results:
        if not b["name"].startswith("BM_DragMoveToRepaint/"):
            continue
        source = int(b["name"].split("source:")[1].split("/")[0])
        p95 = b["p95_frames"]
        read = f", {b['MiB_read_per_step']:.0f} MiB read a step" if "MiB_read_per_step" in b else ""
        print(f"  {label}{SOURCES[source]:32}: p50 {b['p50_ms']:6.1f} ms, p95 {b['p95_ms']:6.1f} ms"
              f" = {p95:.2f} frames (target {frames(source)}), zoom {b['zoom_pct']:.0f} %{read}")


def main():
    program = sys.argv[1]
    code, results = run([program, "--benchmark_format=json"])
    if code:
        sys.exit(f"bench_view_drag failed with status {code}")
    with open("/proc/loadavg") as f:
        print("load average:", " ".join(f.read().split()[:3]))
    print(f"drag step in the transaxial window, {SIDE}^3 8-bit, three windows repainted:")
    show(results, "", lambda s: 1 if s == 0 else 2)
    for b in results:
        if b["name"].startswith("BM_DragMoveToRepaint/") and "copy_ms" in b and b["copy_ms"] > 0:
            print(f"  (1024^3 pages written {b['fill_ms']:.0f} ms, column copy {b['copy_ms']:.0f} ms)")
    print("the same step by the volume's side (flat is the target):")
    for b in results:
        if b["name"].startswith("BM_DragStepBySide/"):
            side = b["name"].split("side:")[1].split("/")[0]
            source = int(b["name"].split("source:")[1].split("/")[0])
            made = (f"; pages written {b['fill_ms']:.0f} ms, column copy {b['copy_ms']:.0f} ms"
                    if "copy_ms" in b else
                    f"; volume made and filled {b['fill_ms']:.0f} ms (filled again "
                    f"{b['refill_ms']:.0f} ms)" if "fill_ms" in b else "")
            print(f"  {side:>4}^3 {SOURCES[source]:32}: p50 {b['p50_ms']:6.1f} ms, "
                  f"p95 {b['p95_ms']:6.1f} ms = {b['p95_frames']:.2f} frames, zoom {b['zoom_pct']:.0f} %{made}")
    print("in memory, other shapes:")
    for b in results:
        if b["name"].startswith("BM_DragInMemory/"):
            args = dict(a.split(":") for a in b["name"].split("/")[1:] if ":" in a)
            what = f"{args['width']} x {args['height']} x {args['slices']}" + (
                ", rotated" if args["rotated"] != "0" else "")
            target = 2 if args["rotated"] != "0" else 1
            print(f"  {what:28}: p50 {b['p50_ms']:6.1f} ms, p95 {b['p95_ms']:6.1f} ms = "
                  f"{b['p95_frames']:.2f} frames (target {target}), zoom {b['zoom_pct']:.0f} %")
    print("the same step with the view turned about z (two frames from the page store):")
    for b in results:
        if b["name"].startswith("BM_TurnedDragStep/"):
            source = int(b["name"].split("source:")[1].split("/")[0])
            degrees = b["name"].split("degrees:")[1].split("/")[0]
            read = (f", {b['MiB_read_per_step']:.0f} MiB read a step"
                    if "MiB_read_per_step" in b else "")
            print(f"  {degrees:>3} deg {SOURCES[source]:32}: p50 {b['p50_ms']:6.1f} ms, "
                  f"p95 {b['p95_ms']:6.1f} ms = {b['p95_frames']:.2f} frames{read}")
    loops = next((b for b in results if b["name"].startswith("BM_ThreePlanesByLoops")), None)
    for b in results:
        if not b["name"].startswith(("BM_DragMoveToRepaint/", "BM_DragStepBySide/",
                                     "BM_DragInMemory/", "BM_TurnedDragStep/")):
            print(f"  {b['name']}: {b['real_time']:.1f} {b['time_unit']}")
    if loops:
        # The machine's load moves every figure; over the plain loops of the same run it moves less.
        per_loop_ms = loops["real_time"] / (1000 if loops["time_unit"] == "us" else 1)
        print(f"each drag's p95 over the three plane copies by plain loops ({per_loop_ms:.1f} ms):")
        for b in results:
            if b["name"].startswith(("BM_DragMoveToRepaint/", "BM_DragInMemory/")):
                print(f"  {b['name'].split('/iterations')[0]:58}: {b['p95_ms'] / per_loop_ms:.2f}")

    group, reason = make_group()
    if group is None:
        print(f"capped drag: skipped, {reason}")
        return
    try:
        command = ["sh", "-c", 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"', "sh", group,
                   program, "--benchmark_format=json", "--benchmark_filter=(BM_DragMoveToRepaint|BM_TurnedDragStep)/.*source:[12]"]
        code, capped = run(command)
        peak, kills = group_record(group)
        print(f"under a cap of {CAP / 2**20:.0f} MiB (a third of the volume): status {code}, "
              f"{kills} killed, highest use {peak / 2**20:.0f} MiB")
        show(capped, "capped, ", lambda s: 3)
        for b in capped:
            if b["name"].startswith("BM_TurnedDragStep/"):
                source = int(b["name"].split("source:")[1].split("/")[0])
                degrees = b["name"].split("degrees:")[1].split("/")[0]
                print(f"  capped, turned {degrees:>2} deg, {SOURCES[source]:32}: p50 "
                      f"{b['p50_ms']:6.1f} ms, p95 {b['p95_ms']:6.1f} ms = {b['p95_frames']:.2f} "
                      f"frames, {b['MiB_read_per_step']:.0f} MiB read a step")
    finally:
        os.rmdir(group)


if __name__ == "__main__":
    main()
