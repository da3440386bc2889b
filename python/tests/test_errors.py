"""Each result code of the SDK raises its own exception class, all of them
KlyraError with the code and message kept."""

from __future__ import annotations

import pytest

import klyra
from klyra.errors import error_for


@pytest.mark.parametrize(
    "code, kind",
    [(1, klyra.KlyraError), (5, klyra.ParseError), (6, klyra.HttpError), (7, klyra.ServerError),
     (8, klyra.NetworkError), (9, klyra.UsageError), (10, klyra.AnswerTimeoutError),
     (11, klyra.CancelledError), (4, klyra.KlyraError)],
)
def test_codes_and_classes(code, kind):
    error = error_for(code, "in Ping:broken")
    assert type(error) is kind
    assert isinstance(error, klyra.KlyraError)
    assert (error.code, error.message) == (code, "in Ping:broken")
    assert str(error) == f"error {code}: in Ping:broken"
    assert error_for(code, None).message == ""
