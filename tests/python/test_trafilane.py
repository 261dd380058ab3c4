import threading

import numpy as np
import pytest

import trafilane


@pytest.mark.parametrize("steps, period", [(300, 1), (1000, 7)])
def test_run_log_is_byte_for_byte_the_runners(tmp_path, city_path, run_cli, steps, period):
    cli_log, py_log = tmp_path / "cli.csv", tmp_path / "py.csv"
    done = run_cli("run", city_path, "--steps", steps, "--period", period, "--seed", 42,
                   "--log", cli_log)
    assert done.returncode == 0, done.stderr
    sim = trafilane.Simulation(trafilane.load(city_path), 42)
    stats = sim.run(steps, period=period, log=py_log)
    assert py_log.read_bytes() == cli_log.read_bytes()
    assert stats["time"] == steps
    # The statistics line the runner prints, from the returned figures.
    text = done.stdout.decode()
    assert text.startswith(f"Temps {steps}   Voitures {stats['cars']}   Débit "
                           f"{stats['birth_rate']:.2f}, ")
    assert f"Trajet {stats['mean_trip_time']:.1f}, " in text


def test_run_goes_on_and_its_log_holds_that_calls_lines(tmp_path, city_path):
    whole = trafilane.Simulation(trafilane.load(city_path), 9)
    whole.run(150, log=tmp_path / "whole.csv")
    parts = trafilane.Simulation(trafilane.load(city_path), 9)
    parts.run(100, log=tmp_path / "part.csv")
    parts.run(50, log=tmp_path / "part.csv")
    assert parts.time == 150
    assert parts.stats == whole.stats
    lines = (tmp_path / "whole.csv").read_bytes().split(b"\r\n")
    assert (tmp_path / "part.csv").read_bytes() == b"\r\n".join(lines[100:])


def test_unreadable_files_raise_circuit_error_with_the_readers_message(tmp_path, city_path,
                                                                       run_cli):
    damaged = tmp_path / "damaged.tfl"
    damaged.write_bytes(city_path.read_bytes()[:30])
    for path in (damaged, tmp_path / "missing.tfl"):
        with pytest.raises(trafilane.CircuitError) as caught:
            trafilane.load(path)
        assert isinstance(caught.value, ValueError)
        reader = run_cli("info", path).stderr.decode().strip()
        assert reader.startswith("trafilane-sim: ")
        assert str(caught.value) == reader[len("trafilane-sim: "):]


def _without_last_node(source, target):
    """The circuit file with its last node dropped: the count at byte 8 and the last entry,
    62 bytes after the first (class tag and fifteen 32-bit fields)."""
    raw = bytearray(source.read_bytes())
    count = int.from_bytes(raw[8:10], "little")
    raw[8:10] = (count - 1).to_bytes(2, "little")
    target.write_bytes(bytes(raw[:-62]))
    return target


def test_circuits_with_connection_errors_are_listed_and_refused(tmp_path, run_cli):
    city = trafilane.city(2, gap=3)
    assert city.errors == []
    whole = tmp_path / "city.tfl"
    city.save(whole)
    assert trafilane.load(whole).nodes[-1].type == "roadend"
    broken = _without_last_node(whole, tmp_path / "broken.tfl")
    circuit = trafilane.load(broken)
    listed = run_cli("errors", broken).stdout.decode().splitlines()
    assert len(listed) == 1
    assert [" ".join(map(str, e)) for e in circuit.errors] == listed
    with pytest.raises(trafilane.CircuitError, match="connection error"):
        trafilane.Simulation(circuit, 1)


def test_city_save_load_and_set(tmp_path):
    city = trafilane.city(3, gap=4, birth=30)
    assert (city.width, city.height) == (3 * 3 + 4 * 4 + 2,) * 2
    ends = [n for n in city.nodes if n.type == "roadend"]
    assert len(ends) == 12 and all(n.birth == 30 and n.speed_limit == 3 for n in ends)

    city.set("green", 7)
    city.set("birth", 0, type="crossroad")
    path = tmp_path / "city.tfl"
    city.save(path)
    loaded = trafilane.load(path)
    assert all(n.green == 7 for n in loaded.nodes)
    assert [n.birth for n in loaded.nodes] == [0 if n.type == "crossroad" else 30
                                               for n in city.nodes]
    assert [(n.type, n.x, n.y, n.orientation, n.length) for n in loaded.nodes] == \
           [(n.type, n.x, n.y, n.orientation, n.length) for n in city.nodes]

    city.set("birth", 0, type="roadend")
    assert trafilane.Simulation(city, 1).run(200)["generated"] == 0

    for args in [("wind", 1), ("birth", 101), ("birth", -1), ("stats", 2),
                 ("birth", 5, "bridge")]:
        with pytest.raises(ValueError):
            city.set(*args)
    with pytest.raises(OSError):
        city.save(tmp_path / "missing" / "city.tfl")


def test_cars_and_occupancy_agree_with_the_engines_counts(city_path):
    sim = trafilane.Simulation(trafilane.load(city_path), 5)
    circuit = trafilane.load(city_path)
    assert sim.cars.shape == (0,)
    sim.run(200)
    sim.add_obstacles(3)
    sim.step(40)
    stats = sim.stats
    cars, occupancy = sim.cars, sim.occupancy
    assert stats["time"] == sim.time == 240
    assert cars.shape == (stats["cars"],) and stats["cars"] > 0
    assert cars.dtype.names == ("id", "x", "y", "heading", "speed", "obstacle")
    assert int(cars["obstacle"].sum()) == stats["obstacles_present"] == 3
    assert len(set(cars["id"])) == len(cars)
    assert occupancy.shape == (2 * circuit.height, 2 * circuit.width)
    assert int(np.count_nonzero(occupancy)) == stats["cars"]
    assert occupancy[cars["y"], cars["x"]].all()
    assert ((cars["heading"] >= 0) & (cars["heading"] < 8)).all()


def test_simulations_in_parallel_threads_match_one_after_another():
    city = trafilane.city(4)
    seeds = [1, 2, 3, 4]
    alone = [trafilane.Simulation(city, s).run(1500) for s in seeds]
    together = [None] * len(seeds)

    def run(i):
        together[i] = trafilane.Simulation(city, seeds[i]).run(1500)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(seeds))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone
    assert all(r["time"] == 1500 for r in together)


def test_log_failures_raise_os_error(tmp_path, city_path):
    sim = trafilane.Simulation(trafilane.load(city_path), 3)
    with pytest.raises(OSError):
        sim.run(10, log=tmp_path / "missing" / "log.csv")
    assert sim.time == 0  # refused before running
    with pytest.raises(OSError, match="/dev/full"):
        sim.run(10, log="/dev/full")
    assert sim.time == 10  # the steps ran; only the log was lost
    assert sim.run(5)["time"] == 15


def test_state_files_are_the_runners_both_ways(tmp_path, city_path, run_cli):
    # 100 steps saved by the runner, 60 more in Python, 40 more back in the runner: the log of
    # one run of 200 steps, and the seed travels with the state.
    whole = run_cli("run", city_path, "--steps", 200, "--period", 5, "--seed", 77, "--log",
                    tmp_path / "whole.csv")
    assert whole.returncode == 0, whole.stderr
    first = run_cli("run", city_path, "--steps", 100, "--period", 5, "--seed", 77, "--log",
                    tmp_path / "a.csv", "--save-state", tmp_path / "a.tfs")
    assert first.returncode == 0, first.stderr
    sim = trafilane.Simulation(trafilane.load(city_path), 1)
    sim.load_state(tmp_path / "a.tfs")
    assert (sim.time, sim.seed) == (100, 77)
    sim.run(60, period=5, log=tmp_path / "b.csv")
    sim.save_state(tmp_path / "b.tfs")
    last = run_cli("run", city_path, "--steps", 40, "--period", 5, "--load-state",
                   tmp_path / "b.tfs", "--log", tmp_path / "c.csv")
    assert last.returncode == 0, last.stderr
    assert last.stdout == whole.stdout
    parts = b"".join((tmp_path / name).read_bytes() for name in ("a.csv", "b.csv", "c.csv"))
    assert parts == (tmp_path / "whole.csv").read_bytes()


def test_refused_states_raise_and_change_nothing(tmp_path, city_path):
    sim = trafilane.Simulation(trafilane.load(city_path), 5)
    sim.run(30)
    sim.save_state(tmp_path / "s.tfs")
    other = trafilane.Simulation(trafilane.city(3), 5)
    other.run(10)
    before = other.stats
    with pytest.raises(trafilane.StateError, match="autre circuit"):
        other.load_state(tmp_path / "s.tfs")
    damaged = tmp_path / "damaged.tfs"
    damaged.write_bytes((tmp_path / "s.tfs").read_bytes()[:-3])
    with pytest.raises(ValueError, match="endommagé"):
        sim.load_state(damaged)
    with pytest.raises(OSError):
        sim.load_state(tmp_path / "missing.tfs")
    with pytest.raises(OSError):
        sim.save_state(tmp_path / "no" / "such" / "dir.tfs")
    assert other.stats == before
    assert sim.time == 30


def test_series_is_the_runners_table(tmp_path, city_path, run_cli):
    table = tmp_path / "series.csv"
    done = run_cli("run", city_path, "--steps", 200, "--period", 10, "--seed", 5,
                   "--series", table)
    assert done.returncode == 0, done.stderr
    sim = trafilane.Simulation(trafilane.load(city_path), 5)
    sim.run(200, period=10)
    series = sim.series
    expected = np.genfromtxt(table, delimiter=",", names=True)
    assert list(series) == list(expected.dtype.names)
    assert series["time"].dtype == np.int64 and series["cars"].dtype == np.float64
    for name in expected.dtype.names:
        assert series[name].shape == (20,)
        # The table keeps six significant digits.
        np.testing.assert_allclose(series[name], expected[name], rtol=1e-5)
    np.testing.assert_array_equal(series["time"], np.arange(0, 200, 10))
    # Births and arrivals per step add up to the statistics' totals.
    assert round(series["births"].sum() * 10) == sim.stats["generated"]
    assert round(series["arrivals"].sum() * 10) == sim.stats["arrived"]


def test_series_goes_on_with_the_run_and_starts_empty(city_path):
    sim = trafilane.Simulation(trafilane.load(city_path), 1)
    assert all(len(column) == 0 for column in sim.series.values())
    sim.step(3)
    sim.run(4)
    assert sim.series["time"].tolist() == [0, 3, 4, 5, 6]
