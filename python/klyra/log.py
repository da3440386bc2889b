"""Where the SDK's diagnostic lines go: Python's logging, standard output, or
nowhere.

The package sends them to the logger ``klyra`` (at the level the SDK gives,
warning for every line it writes today) as soon as it loads the library.
These are process-wide settings of the library: change them while no other
thread runs an SDK operation.
"""

from __future__ import annotations

import logging
from typing import Optional

from . import _library

_LEVELS = {1: logging.INFO, 2: logging.WARNING, 3: logging.ERROR}
LOGGER_NAME = "klyra"

_logger: logging.Logger = logging.getLogger(LOGGER_NAME)
_chosen = False  # whether the caller picked a destination (else the default applies)


@_library.LOG_FUNCTION
def _forward(_user: Optional[int], level: int, line: bytes) -> None:
    _logger.log(_LEVELS.get(level, logging.WARNING), "%s", line.decode("latin-1"))


def log_to_logging(logger: Optional[logging.Logger] = None) -> None:
    """Sends every diagnostic line to logger (default: ``logging.getLogger("klyra")``)."""
    global _logger, _chosen
    _logger = logger or logging.getLogger(LOGGER_NAME)
    _library.load().klyra_set_log_sink(_forward, 1, None)
    _chosen = True


def log_to_stdout() -> None:
    """The C library's default: each line on the process's standard output."""
    global _chosen
    _library.load().klyra_reset_log_sink()
    _chosen = True


def drop_log() -> None:
    """Drops every diagnostic line."""
    global _chosen
    _library.load().klyra_set_log_sink(_library.LOG_FUNCTION(), 1, None)
    _chosen = True


def install_default() -> None:
    """Python's logging, unless a destination was chosen already (called by
    every new :class:`klyra.Client`)."""
    if not _chosen:
        log_to_logging()
