"""The SDK's diagnostic lines: to the logger "klyra" by default in Python,
dropped, or on standard output as the C library does by default."""

from __future__ import annotations

import logging

import pytest

import klyra
from conftest import CLIENT_ID, unused_port

FALLBACK = "all redirectors failed, using default server"


@pytest.fixture
def lost_client(client):
    nowhere = f"127.0.0.1:{unused_port()}"
    with klyra.Client(CLIENT_ID, redirector=nowhere, server=nowhere) as lost:
        yield lost
    klyra.log_to_logging()


def ping(lost) -> None:
    with pytest.raises(klyra.NetworkError):
        lost.ping()


def test_lines_go_to_python_logging(lost_client, caplog, capfd):
    with caplog.at_level(logging.INFO, logger="klyra"):
        ping(lost_client)
    assert ("klyra", logging.WARNING, FALLBACK) in caplog.record_tuples
    assert capfd.readouterr().out == ""


def test_dropped_or_on_standard_output(lost_client, caplog, capfd):
    klyra.drop_log()
    with caplog.at_level(logging.INFO, logger="klyra"):
        ping(lost_client)
    assert caplog.records == []
    assert capfd.readouterr().out == ""

    klyra.log_to_stdout()
    ping(lost_client)
    assert FALLBACK + "\n" in capfd.readouterr().out


def test_a_logger_of_the_callers_own(lost_client, caplog):
    mine = logging.getLogger("my.application.sdk")
    klyra.log_to_logging(mine)
    with caplog.at_level(logging.INFO, logger="my.application.sdk"):
        ping(lost_client)
    assert ("my.application.sdk", logging.WARNING, FALLBACK) in caplog.record_tuples
