"""Klyra: identify audio with the Klyra SDK from Python.

A pure-Python layer over the SDK's C interface (``include/klyra.h``) through
ctypes: no compiler is needed, only the SDK's shared library (found through
``$KLYRA_LIBRARY``, next to this package, or where the CMake install put it).

    import klyra
    with klyra.Client("my-client-id", redirector="127.0.0.1:8090") as client:
        for match in client.identify("excerpt.wav"):
            print(match.title, match.artist, match.confidence)
"""

from .client import Client, Stage
from .errors import (
    AnswerTimeoutError,
    CancelledError,
    HttpError,
    KlyraError,
    NetworkError,
    ParseError,
    ServerError,
    UsageError,
)
from .log import drop_log, log_to_logging, log_to_stdout
from .records import Album, Match, Verification

__all__ = [
    "Album",
    "AnswerTimeoutError",
    "CancelledError",
    "Client",
    "HttpError",
    "KlyraError",
    "Match",
    "NetworkError",
    "ParseError",
    "ServerError",
    "Stage",
    "UsageError",
    "Verification",
    "drop_log",
    "log_to_logging",
    "log_to_stdout",
]
