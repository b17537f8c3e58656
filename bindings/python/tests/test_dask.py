"""A Dask DataFrame of dates in several partitions, answered on a cluster of worker processes
with the columns API (the README's recipe), against the same call in this process."""
import pytest

np = pytest.importorskip("numpy")
pd = pytest.importorskip("pandas")
dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

import vintrel  # noqa: E402

ROWS = 1_200_000


def frame():
    rng = np.random.default_rng(39)
    kind = rng.integers(0, 4, ROWS)
    day = np.where(kind < 2, rng.integers(1, 32, ROWS), rng.integers(-2**31, 2**31, ROWS))
    month = np.where(kind < 3, rng.integers(1, 13, ROWS), rng.integers(-2**31, 2**31, ROWS))
    year = np.where(kind == 0, rng.integers(1, 2**31, ROWS), rng.integers(1999, 2003, ROWS))
    # The extremes of each field, and fields outside int32 in the int64 columns.
    extreme = [(31, 12, 2**31 - 1), (1, 1, 1), (29, 2, 2000), (29, 2, 1900), (1, 1, 0),
               (1, 1, -2**31), (29, 2, 2**32 + 2000), (2**32 + 1, 1, 2000), (1, 2**32 + 1, 2000)]
    for i, (d, m, y) in enumerate(extreme):
        day[i * 1000], month[i * 1000], year[i * 1000] = d, m, y
    return pd.DataFrame({"day": day, "month": month, "year": year})


def valid(part):
    return pd.Series(vintrel.is_valid_date_many((part.day, part.month, part.year)),
                     index=part.index)


def in_range(part):
    return pd.Series(vintrel.in_range_many((1, 1, 2000), (31, 12, 2001),
                                           (part.day, part.month, part.year)), index=part.index)


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=50)
    with cluster, distributed.Client(cluster) as client:
        yield client


def test_map_partitions_on_a_cluster_answers_as_one_process(client):
    data = frame()
    dates = dd.from_pandas(data, npartitions=6)
    assert dates.npartitions == 6
    assert len(client.scheduler_info()["workers"]) == 2
    # The workers are processes of their own, each with the package imported there.
    pids = client.run(lambda: __import__("os").getpid())
    assert len(set(pids.values())) == 2
    for answer in (valid, in_range):
        got = dates.map_partitions(answer, meta=(None, bool)).compute()
        want = answer(data)
        assert got.dtype == bool and len(got) == ROWS
        assert (got.sort_index() == want).all()
        assert 0 < want.sum() < ROWS
    assert list(valid(data.iloc[:9000:1000])) == [True, True, True, False, False, False, False,
                                                  False, False]
