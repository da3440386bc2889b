"""The package as users get it: the README's example (the same text as
examples/identify.py) run against the test service, the library lookup and
its error, numpy being optional, and `pip install` into a fresh venv."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

PYTHON_DIR = Path(__file__).resolve().parents[1]
EXAMPLE = PYTHON_DIR / "examples" / "identify.py"


def run_python(code_or_args, env_changes=None, cwd=None):
    env = dict(os.environ, PYTHONPATH=str(PYTHON_DIR))
    env.update(env_changes or {})
    args = code_or_args if isinstance(code_or_args, list) else ["-c", code_or_args]
    return subprocess.run([sys.executable, *args], env=env, cwd=cwd, capture_output=True,
                          text=True, timeout=120)


def test_the_readme_shows_the_tested_example():
    readme = (PYTHON_DIR.parent / "README.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", readme, re.S)
    assert EXAMPLE.read_text() in blocks


def test_the_example_runs(service):
    done = run_python([str(EXAMPLE), service.address, str(service.excerpt_wav)])
    assert done.returncode == 0, done.stderr
    assert "stage BEGIN" in done.stdout
    assert "The Tideline - Harbour Lights: confidence " in done.stdout


def test_the_library_variable_is_obeyed_and_named_when_wrong(tmp_path):
    done = run_python("import klyra; klyra.Client('x')",
                      {"KLYRA_LIBRARY": str(tmp_path / "libSDKKlyra.so")})
    assert done.returncode != 0
    assert "KLYRA_LIBRARY" in done.stderr


def test_numpy_is_optional():
    done = run_python(
        "import sys; sys.modules['numpy'] = None\n"
        "import klyra, klyra.samples as s\n"
        "f = s.frames_of([1, -2, 3, 4], channels=2)\n"
        "print(f.frames, f.channels, f.pointer[3])")
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["2", "2", "4"]


def test_pip_installs_the_package_with_its_type_marker(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                   check=True, timeout=120)
    python = venv / "bin" / "python"
    # From a copy: setuptools builds inside the source folder.
    source = shutil.copytree(PYTHON_DIR, tmp_path / "python",
                             ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    # Offline: the build backend (setuptools) comes from the system's packages.
    install = subprocess.run(
        [str(python), "-m", "pip", "install", "--no-index", "--no-build-isolation", "--quiet",
         str(source)], capture_output=True, text=True, timeout=300)
    assert install.returncode == 0, install.stdout + install.stderr
    shown = subprocess.run(
        [str(python), "-c", "import klyra, pathlib; p = pathlib.Path(klyra.__file__).parent;"
         "print(p); print((p / 'py.typed').exists())"],
        cwd=tmp_path, capture_output=True, text=True, timeout=60)
    where, typed = shown.stdout.split()
    assert where.startswith(str(venv))
    assert typed == "True"
