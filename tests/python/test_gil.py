"""The interpreter's lock is released while a batch is searched: another Python thread
goes on meanwhile, and batches on several Python threads at once give the same bits."""

import threading
import time

import numpy as np

from conftest import same_bits


def long_batch(count):
    rng = np.random.default_rng(8)
    starts = np.column_stack([rng.uniform(-20, 20, count), np.full(count, 6.0),
                              rng.uniform(-20, 20, count)]).astype(np.float32)
    ends = (starts - np.float32([0, 8, 0])).astype(np.float32)
    return starts, ends


def test_another_thread_runs_while_a_batch_is_searched(default_terrain):
    starts, ends = long_batch(2_000_000)
    ticks = []
    done = threading.Event()

    def count_ticks():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    ticker = threading.Thread(target=count_ticks)
    ticker.start()
    time.sleep(0.05)
    begin = time.perf_counter()
    t, _ = default_terrain.sweep(starts, ends, 0.1, threads=1)
    end = time.perf_counter()
    done.set()
    ticker.join()
    during = [tick for tick in ticks if begin < tick < end]
    # Held, the lock would let the ticker in only around the call (the interpreter's
    # switch interval is 5 ms); released, it ticks about every millisecond throughout.
    assert end - begin > 0.2, "the batch is too short to tell"
    assert len(during) > (end - begin) / 0.005
    assert (t < 1).all()


def test_batches_on_several_threads_at_once(default_terrain):
    starts, ends = long_batch(200_000)
    expected = default_terrain.sweep(starts, ends, 0.1, threads=1)
    results = [None] * 4

    def sweep(k):
        results[k] = default_terrain.sweep(starts, ends, 0.1, threads=k % 2)

    threads = [threading.Thread(target=sweep, args=(k,)) for k in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for t, normals in results:
        assert same_bits(t, expected[0]) and same_bits(normals, expected[1])
