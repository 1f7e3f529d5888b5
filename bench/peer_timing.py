"""The one timer of the peer scripts: the best of `repeat` single runs of `job`, in ms. With
`warm_up`, one run first that is not counted (caches, imports, files into the page cache)."""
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
