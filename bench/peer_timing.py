"""The one timer of the peer scripts: the best of `repeat` single runs of `job`, in ms. With
`warm_up`, one run first that is not counted (caches, imports, files into the page cache)."""
import json
import os
import statistics
import subprocess
import time


def best_ms(job, repeat, warm_up=False):
    if warm_up:
        job()
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        job()
        ms = (time.perf_counter() - start) * 1000.0
        best = ms if best is None else min(best, ms)
    return best


def alternated_ms(jobs, repeat):
    """Runs the jobs in turn, `repeat` rounds, so that a spell of load on the shared machine falls
    on both sides alike rather than on one side's block of runs. Each job returns its own time in
    ms. Gives each job's (best, median)."""
    times = [[] for _ in jobs]
    for _ in range(repeat):
        for job, spent in zip(jobs, times):
            spent.append(job())
    return [(min(t), statistics.median(t)) for t in times]


def tarvel_ms(program, folder, folder_variable):
    """Runs a benchmark program over the series folder named in its environment variable
    `folder_variable`: its "plain loop" lines are printed, each benchmark's time in ms returned."""
    out = os.path.join(folder, "tarvel.json")
    run = subprocess.run([program, "--benchmark_out=" + out, "--benchmark_out_format=json"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, **{folder_variable: folder}))
    for line in run.stdout.splitlines():
        if "plain loop" in line:
            print(line)
    with open(out) as f:
        return {b["run_name"].split("/")[0].removeprefix("BM_"): b["real_time"]
                for b in json.load(f)["benchmarks"] if b["time_unit"] == "ms"}
