"""The records an identification returns, as plain dataclasses.

Each record copies every field when it is made, so it stays valid after the
next identification; :class:`Match` and :class:`Album` also keep the SDK's
handle behind them (released when the record is garbage-collected), which
:meth:`klyra.Client.verify`, :meth:`~klyra.Client.albums` and
:meth:`~klyra.Client.tracks` use. Numbers the service did not give are -1,
texts None.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, Optional

from . import _library


class _Handle:
    """Owns one handle of klyra.h and releases it with its release function."""

    def __init__(self, address: int, release: str) -> None:
        self.address = address
        self._release = getattr(_library.load(), release)

    def __del__(self) -> None:
        if self.address:
            self._release(self.address)
            self.address = 0


@dataclass(frozen=True)
class Match:
    """One song an identification returned, or a track of an album."""

    title: Optional[str]
    artist: Optional[str]
    genre: Optional[str]
    isrc: Optional[str]
    duration_ms: int
    confidence: int
    position_ms: int  # where the excerpt lies in the song
    song_number: int  # the number at the head of the song id
    track_number: int = -1  # tracks of an album only
    media_index: int = -1  # tracks of an album only
    _handle: Any = field(default=None, repr=False, compare=False)

    @classmethod
    def _from_handle(cls, address: int) -> "Match":
        sdk = _library.load()
        handle = _Handle(address, "klyra_song_release")
        return cls(
            title=_library.take_text(sdk.klyra_song_title(address)),
            artist=_library.take_text(sdk.klyra_song_artist(address)),
            genre=_library.take_text(sdk.klyra_song_genre(address)),
            isrc=_library.take_text(sdk.klyra_song_isrc(address)),
            duration_ms=sdk.klyra_song_duration(address),
            confidence=sdk.klyra_song_confidence(address),
            position_ms=sdk.klyra_song_position(address),
            song_number=sdk.klyra_song_number(address),
            track_number=sdk.klyra_song_track_number(address),
            media_index=sdk.klyra_song_media_index(address),
            _handle=handle,
        )


@dataclass(frozen=True)
class Album:
    """An album that contains a song, and the song's place on it."""

    title: Optional[str]
    artist: Optional[str]
    ean: Optional[str]
    street_date: Optional[str]
    country: Optional[str]
    album_type: Optional[str]
    media_index: int
    track_number: int
    _handle: Any = field(default=None, repr=False, compare=False)

    @classmethod
    def _from_handle(cls, address: int) -> "Album":
        sdk = _library.load()
        handle = _Handle(address, "klyra_album_release")
        return cls(
            title=_library.take_text(sdk.klyra_album_title(address)),
            artist=_library.take_text(sdk.klyra_album_artist(address)),
            ean=_library.take_text(sdk.klyra_album_ean(address)),
            street_date=_library.take_text(sdk.klyra_album_street_date(address)),
            country=_library.take_text(sdk.klyra_album_country(address)),
            album_type=_library.take_text(sdk.klyra_album_type(address)),
            media_index=sdk.klyra_album_media_index(address),
            track_number=sdk.klyra_album_track_number(address),
            _handle=handle,
        )


@dataclass(frozen=True)
class Verification:
    """What :meth:`klyra.Client.verify` found: whether and where it matched."""

    matched: bool
    position_ms: int
