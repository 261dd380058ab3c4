"""Where the tests find the module, the runner and the bundled circuits (set by ctest)."""
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def sim_exe():
    return os.environ["TRAFILANE_SIM"]


@pytest.fixture(scope="session")
def city_path():
    return SOURCE / "examples" / "city.tfl"


@pytest.fixture
def run_cli(sim_exe):
    def run(*args):
        return subprocess.run([sim_exe, *map(str, args)], capture_output=True, check=False)
    return run
