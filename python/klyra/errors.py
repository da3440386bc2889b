"""Exceptions that carry the SDK's result code and error text.

Every operation that the SDK reports as failed raises the subclass of
:class:`KlyraError` for its code (``include/SDKKlyra.h``, enum
KlyraResultCode); ``code`` and ``message`` are the SDK's own.
"""

from __future__ import annotations

from typing import Dict, Optional, Type


class KlyraError(Exception):
    """A failed SDK operation: ``code`` (1, 5 to 11) and the SDK's ``message``;
    ``service_text`` is the service's own reason where the SDK's message gives
    only its code (a refused upload: "client id ... may not upload"), else
    None."""

    code: int = 1

    def __init__(self, code: int, message: Optional[str],
                 service_text: Optional[str] = None) -> None:
        self.code = code
        self.message = message or ""
        self.service_text = service_text
        text = f"error {code}: {self.message}" if self.message else f"error {code}"
        super().__init__(f"{text}: {service_text}" if service_text else text)


class ParseError(KlyraError):
    """5: the service's answer cannot be parsed."""


class HttpError(KlyraError):
    """6: an HTTP status other than 200."""


class ServerError(KlyraError):
    """7: the service reported an error."""


class NetworkError(KlyraError):
    """8: the connection failed or broke."""


class UsageError(KlyraError):
    """9: wrong use (no client id, bad samples, unsupported rate ...)."""


class AnswerTimeoutError(KlyraError):
    """10: the progress callback stopped waiting for the answer (stage 4)."""


class CancelledError(KlyraError):
    """11: the progress callback stopped the operation."""


_BY_CODE: Dict[int, Type[KlyraError]] = {
    5: ParseError,
    6: HttpError,
    7: ServerError,
    8: NetworkError,
    9: UsageError,
    10: AnswerTimeoutError,
    11: CancelledError,
}


def error_for(code: int, message: Optional[str],
              service_text: Optional[str] = None) -> KlyraError:
    """The exception of a result code other than 0."""
    return _BY_CODE.get(code, KlyraError)(code, message, service_text)
