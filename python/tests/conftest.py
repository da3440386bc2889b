"""Fixtures: a klyra-server on a free port of 127.0.0.1 with a tiny catalogue
(one generated track imported, "The Tideline - Harbour Lights"), stopped at
the end of the session, and a fresh client of it per test.

The SDK's library comes from $KLYRA_LIBRARY and the server from
$KLYRA_SERVER (ctest sets both); without them the tests fail, never skip.
"""

from __future__ import annotations

import os
import socket
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Iterator

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import klyra  # noqa: E402
from audio import RATE, melody, write_wav  # noqa: E402

CLIENT_ID = "python client & <1>"
SONG_SECONDS = 30
EXCERPT = slice(10 * RATE, 18 * RATE)  # eight seconds from 10 s on
START_SECONDS = 60


@dataclass
class Service:
    address: str  # "127.0.0.1:PORT", redirector and server in one
    song: np.ndarray  # the imported track's samples
    excerpt_wav: Path  # eight seconds of it, as a WAV file
    folder: Path


def unused_port() -> int:
    """A port of 127.0.0.1 that nobody listens on."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class AnsweringServer:
    """A server on a free port of 127.0.0.1 that reads each request whole and
    answers it with one HTTP 200 body; stopped when the block ends."""

    def __init__(self, body: bytes) -> None:
        self._answer = b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)
        self._listener = socket.create_server(("127.0.0.1", 0))
        self._listener.settimeout(0.2)
        self.address = "127.0.0.1:%d" % self._listener.getsockname()[1]
        self.requests: list = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self) -> "AnsweringServer":
        self._thread.start()
        return self

    def __exit__(self, *_: object) -> None:
        self._stop.set()
        self._thread.join(timeout=10)
        self._listener.close()

    def _serve(self) -> None:
        while not self._stop.is_set():
            try:
                connection, _ = self._listener.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(10)
                self.requests.append(self._read_request(connection))
                connection.sendall(self._answer)

    @staticmethod
    def _read_request(connection: socket.socket) -> bytes:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(65536)
            if not chunk:
                return data
            data += chunk
        head, body = data.split(b"\r\n\r\n", 1)
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        while len(body) < length:
            chunk = connection.recv(65536)
            if not chunk:
                break
            body += chunk
        return head + b"\r\n\r\n" + body


def _required(variable: str) -> str:
    value = os.environ.get(variable)
    if not value or not Path(value).exists():
        pytest.fail(f"${variable} must name the built file (ctest sets it)")
    return value


def _wait_for_port(server: subprocess.Popen, log: Path) -> int:
    """The port from the server's start-up line in its log file."""
    marker = "listening on 127.0.0.1:"
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline and server.poll() is None:
        text = log.read_text(errors="replace")
        if marker in text:
            return int(text.split(marker, 1)[1].split(",", 1)[0])
        time.sleep(0.05)
    server.kill()
    pytest.fail("klyra-server did not start: " + log.read_text(errors="replace"))


@pytest.fixture(scope="session")
def service(tmp_path_factory: pytest.TempPathFactory) -> Iterator[Service]:
    _required("KLYRA_LIBRARY")
    program = _required("KLYRA_SERVER")
    folder = tmp_path_factory.mktemp("service")
    song = melody(1, SONG_SECONDS)
    track = write_wav(folder / "The Tideline - Harbour Lights.wav", song)
    database = folder / "catalogue.db"
    subprocess.run([program, "import", "--db", str(database), "--tags-from-file-name", str(track)],
                   check=True, capture_output=True, timeout=120)
    log = folder / "server.log"
    with open(log, "wb") as output:
        server = subprocess.Popen(
            [program, "serve", "--db", str(database), "--listen", "127.0.0.1:0", "--threads", "2",
             "--open-uploads"],
            stdout=output, stderr=subprocess.STDOUT)
    try:
        port = _wait_for_port(server, log)
        excerpt = write_wav(folder / "excerpt.wav", song[EXCERPT])
        yield Service(f"127.0.0.1:{port}", song, excerpt, folder)
    finally:
        server.kill()
        server.wait(timeout=30)


@pytest.fixture
def client(service: Service) -> Iterator[klyra.Client]:
    with klyra.Client(CLIENT_ID, redirector=service.address, server=service.address) as made:
        yield made
