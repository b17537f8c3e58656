"""What a long-running program notices: other threads run while a long call does, refused calls
leave the caller's buffers unlocked and their reference counts as they were, and many calls,
answered or refused, leave no memory behind."""
import array
import gc
import sys
import threading
import time
import tracemalloc

import pytest

import vintrel

try:
    import numpy as np
except ImportError:
    np = None

ROWS = 600_000  # long enough that a call takes a while, past the size that hands over the GIL


def long_calls():
    """Calls that take long, in each way the extension runs them: rows read in place, rows
    staged (int64), answers staged into a strided out, per-row bounds."""
    rows = array.array("i", [29, 2, 2024, 30, 2, 2024] * (ROWS // 2))
    wide = array.array("q", rows)
    out = bytearray(2 * ROWS)
    strided = memoryview(out)[::2]
    return [
        lambda: vintrel.is_valid_date_many(rows),
        lambda: vintrel.is_valid_date_many(wide, out=strided),
        lambda: vintrel.in_range_many((1, 1, 2024), (31, 12, 2024), wide),
        lambda: vintrel.in_range_many(rows, wide, rows, allow_swap=True, out=strided),
    ]


@pytest.mark.parametrize("which", range(4))
def test_other_threads_run_while_a_long_call_does(which):
    """A thread that counts holds the GIL only between short sleeps; with the switch interval
    made far longer than the test, it can count between two reads of the main thread only
    while the main thread has let go of the GIL, which here only the call does. The call is
    repeated until the counter moved during one, for up to half a minute: a loaded machine may
    take many calls to wake the thread inside one, while a call that keeps the GIL never lets
    it move."""
    call = long_calls()[which]
    counter, stop = [0], threading.Event()

    def count():
        while not stop.is_set():
            counter[0] += 1
            time.sleep(0.0001)

    interval = sys.getswitchinterval()
    thread = threading.Thread(target=count)
    sys.setswitchinterval(1000)
    try:
        thread.start()
        moved, calls, deadline = False, 0, time.monotonic() + 30
        while not moved and time.monotonic() < deadline:
            before = counter[0]
            call()
            moved, calls = counter[0] != before, calls + 1
    finally:
        stop.set()
        sys.setswitchinterval(interval)
        thread.join()
    assert moved, f"no other thread ran during {calls} long calls: the GIL was never let go"


def test_calls_from_many_threads_at_once_answer_alike():
    rows = array.array("q", [29, 2, 2024, 29, 2, 2023, 31, 12, 2**31 - 1] * 20_000)
    want = vintrel.is_valid_date_many(rows)
    results = [None] * 8

    def work(i):
        results[i] = [vintrel.is_valid_date_many(rows) for _ in range(20)]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r == want for batch in results for r in batch)


def refused_calls():
    """Calls refused after some of their buffers were taken, each with the objects it was given.
    Every buffer here is an array.array or a bytearray, which refuse to resize while exported."""
    rows = array.array("i", [1, 1, 2024] * 4)
    short = array.array("i", [1, 1, 2024] * 2)
    floats = array.array("d", [1, 1, 2024])
    out = bytearray(4)
    small_out = bytearray(2)
    wide_out = array.array("i", [0] * 4)
    bound = (1, 1, 2024)
    return [
        ((rows, small_out), lambda: vintrel.is_valid_date_many(rows, out=small_out)),
        ((rows, wide_out), lambda: vintrel.is_valid_date_many(rows, out=wide_out)),
        ((rows, floats, out), lambda: vintrel.in_range_many(rows, floats, rows, out=out)),
        ((rows, short, out), lambda: vintrel.in_range_many(rows, bound, short, out=out)),
        ((rows, short), lambda: vintrel.in_range_many(short, rows, rows)),
        ((rows, out), lambda: vintrel.in_range_many(rows, rows, (rows, rows, floats), out=out)),
        ((rows, out), lambda: vintrel.in_range_many(rows, rows, (rows, rows, short), out=out)),
        ((rows, out), lambda: vintrel.in_range_many(rows, (1, 1), rows, out=out)),
        ((rows, out), lambda: vintrel.in_range_many(rows, rows, rows, out=out, allow_swap=Bad())),
        ((rows, out), lambda: vintrel.is_valid_date_many(rows, out=b"1234")),
        ((rows, out), lambda: vintrel.in_range_many(rows, rows, rows, out=[0] * 4)),
    ]


class Bad:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


@pytest.mark.parametrize("which", range(len(refused_calls())))
def test_a_refused_call_unlocks_every_buffer_and_keeps_reference_counts(which):
    objects, call = refused_calls()[which]
    counts = [sys.getrefcount(o) for o in objects]
    with pytest.raises((TypeError, ValueError, ZeroDivisionError)):
        call()
    assert [sys.getrefcount(o) for o in objects] == counts
    for o in objects:
        # A buffer still exported refuses this with BufferError.
        o.append(o[0]) if isinstance(o, array.array) else o.extend(b"\0")
        o.pop()


def test_an_answered_call_unlocks_its_buffers_and_keeps_reference_counts():
    rows, out = array.array("i", [29, 2, 2024] * 4), bytearray(4)
    counts = sys.getrefcount(rows), sys.getrefcount(out)
    for _ in range(100):
        assert vintrel.is_valid_date_many(rows, out=out) is out
        vintrel.in_range_many(rows, (1, 1, 2024), (rows[::3], rows[1::3], rows[2::3]))
    assert (sys.getrefcount(rows), sys.getrefcount(out)) == counts
    rows.append(1)
    out.append(1)


def memory_after(calls, repeat):
    """The least that three rounds of repeat times every call left traced: a leak grows every
    round, while the allocator's and the interpreter's caches settle after the first."""
    gc.collect()
    tracemalloc.start()
    try:
        for call in calls:
            call()  # once first, for whatever is made once (messages' names, numpy's caches)
        grown = []
        for _ in range(3):
            gc.collect()
            before = tracemalloc.get_traced_memory()[0]
            for _ in range(repeat):
                for call in calls:
                    call()
            gc.collect()
            grown.append(tracemalloc.get_traced_memory()[0] - before)
        return min(grown)
    finally:
        tracemalloc.stop()


def quietly(call):
    def run():
        try:
            call()
        except (TypeError, ValueError, ZeroDivisionError):
            pass
    return run


def test_many_refused_calls_leave_no_memory_behind():
    calls = [quietly(call) for _, call in refused_calls()]
    calls += [quietly(lambda: vintrel.is_valid_date((1, 2))),
              quietly(lambda: vintrel.is_valid_date((1.5, 2, 3))),
              quietly(lambda: vintrel.in_range((1, 1, 1), (1, 1, 1), "x")),
              quietly(lambda: vintrel.is_valid_date(x=1))]
    grown = memory_after(calls, 3000)  # some 45,000 refusals a round
    assert grown < 64 * 1024, f"{grown} bytes kept by refused calls"


def test_many_answered_calls_leave_no_memory_behind():
    rows = array.array("i", [29, 2, 2024] * 10)
    out = bytearray(10)
    calls = [lambda: vintrel.is_valid_date((29, 2, 2024)),
             lambda: vintrel.in_range((1, 1, 2024), (31, 12, 2024), (29, 2, 2024)),
             lambda: vintrel.is_valid_date_many(rows),
             lambda: vintrel.is_valid_date_many(rows, out=out),
             lambda: vintrel.in_range_many((1, 1, 2024), rows, rows, allow_swap=True)]
    if np is not None:
        frame = np.array(rows, dtype=np.int64).reshape(-1, 3)
        calls += [lambda: vintrel.is_valid_date_many(frame.T.copy().T),
                  lambda: vintrel.in_range_many(frame[0], frame, tuple(frame.T))]
        calls += [quietly(lambda: vintrel.is_valid_date_many(frame.astype(float))),
                  quietly(lambda: vintrel.is_valid_date_many(frame.astype("datetime64[D]")))]

        class Table:
            """No buffer of its own: numpy makes an array of it for each call."""
            def __array__(self, dtype=None):
                return frame.astype(np.int32)

        class Column:
            def __init__(self, field):
                self.field = field

            def __array__(self, dtype=None):
                return frame[:, self.field].copy()

        table, columns = Table(), (Column(0), Column(1), Column(2))
        calls += [lambda: vintrel.is_valid_date_many(table),
                  lambda: vintrel.in_range_many(table, columns, columns)]
    grown = memory_after(calls, 5000)
    assert grown < 64 * 1024, f"{grown} bytes kept by answered calls"
