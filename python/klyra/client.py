"""The identification client: identify audio, verify, albums, tracks, ping
and upload, each one call of the C interface (``include/klyra.h``) or a few.

A Client is used by one thread at a time (its calls take a lock of their
own); the client id, the user-id override and the service settings are
process-wide in the SDK, so the last Client made decides them.
"""

from __future__ import annotations

import ctypes
import math
import os
import threading
from enum import IntEnum
from typing import Any, Callable, List, Optional, Sequence, Tuple, Union

from . import _library, log
from .audio_file import decoded_excerpt
from .errors import error_for
from .records import Album, Match, Verification
from .samples import Samples, frames_of

Address = Union[str, Tuple[str, int]]
# The port of an address that names none: klyra-server's, as for klyra.
DEFAULT_PORT = 8090
Progress = Callable[["Stage"], Any]


class Stage(IntEnum):
    """The stages a progress callable is told of (KlyraProgressStage)."""

    BEGIN = 1
    FINGERPRINTED = 2
    CONNECTED = 3
    WAITING = 4  # asked at every receive time-out while waiting for the answer
    ANSWERED = 5


def _host_port(address: Address) -> Tuple[str, int]:
    if isinstance(address, tuple):
        return address[0], int(address[1])
    host, separator, port = address.rpartition(":")
    return (host, int(port)) if separator else (address, DEFAULT_PORT)


# Seconds each call waits on the service, as klyra's --max-wait and the C
# interface's default (None or 0: without bound).
DEFAULT_TIMEOUT = 30.0

# The largest number the SDK's 32-bit arguments hold; ctypes would cut a
# larger one to its low bits without a word.
_INT32_MAX = 2**31 - 1


class _ProgressCall:
    """A progress callable as a C callback for the length of one operation.

    The callable gets the Stage and stops the operation by returning False;
    an exception it raises stops the operation too and is raised again once
    the operation has returned.
    """

    def __init__(self, progress: Optional[Progress]) -> None:
        self.progress = progress
        self.raised: Optional[BaseException] = None
        self.stopped_at: Optional[Stage] = None
        self.function = _library.PROGRESS_FUNCTION(self._call) if progress is not None else None

    def _call(self, _user: Optional[int], stage: int) -> int:
        assert self.progress is not None
        try:
            if self.progress(Stage(stage)) is not False:  # type: ignore[misc]
                return 1
            self.stopped_at = Stage(stage)
            return 0
        except BaseException as error:  # noqa: BLE001 - handed back to the caller below
            self.raised = error
            return 0

    def as_argument(self) -> Any:
        return self.function if self.function is not None else _library.PROGRESS_FUNCTION()

    def reraise(self, code: int) -> None:
        """Raises what the callable raised; for a stop it asked for (codes 10
        and 11), the error that says so, whatever text the SDK's handle kept
        from an earlier failure."""
        if self.raised is not None:
            raise self.raised
        if self.stopped_at is not None and code in (10, 11):
            raise error_for(code, f"stopped by the progress callable at stage "
                                  f"{self.stopped_at.name}")


class Client:
    """A client of the identification service.

    ``client_id`` is registered for the process. ``redirector`` is
    ``"host:port"`` (port 8090, klyra-server's, by default), a ``(host, port)``
    pair, or a list of up to two of them, asked in order (one given takes both
    places); ``server`` is the identification server used when no redirector
    answers, and given alone the only one asked: no redirector is contacted.
    Both replace the SDK's process-wide service settings; None keeps what is
    in force. ``progress`` is the default progress callable of identify and
    albums. ``timeout`` bounds the wait of every call on the service
    (identify, ping, verify, albums, tracks, upload), in seconds from the
    call's start (30, as klyra's ``--max-wait``; None or 0: no bound): a server
    that takes the request and then neither answers nor reads it makes the
    call raise :class:`klyra.AnswerTimeoutError` (code 10) once that long has
    passed. Raises OSError when the SDK's library cannot be found.
    """

    def __init__(
        self,
        client_id: str,
        redirector: Optional[Union[Address, Sequence[Address]]] = None,
        server: Optional[Address] = None,
        *,
        user_id_override: Optional[str] = None,
        progress: Optional[Progress] = None,
        redirector_wait_ms: int = 0,
        timeout: Optional[float] = DEFAULT_TIMEOUT,
    ) -> None:
        self._sdk = _library.load()
        log.install_default()
        self._lock = threading.Lock()
        self._progress = progress
        if timeout is not None and not (math.isfinite(timeout) and timeout >= 0):
            raise ValueError(f"timeout {timeout} is not a number of seconds from 0 on")
        _apply_settings(self._sdk, redirector, server, redirector_wait_ms)
        self._handle = self._sdk.klyra_client_create()
        if not self._handle:
            raise MemoryError("the SDK could not make a client")
        # Milliseconds for the C interface: a positive timeout stays positive
        # and at most what its 32 bits hold (about 24 days).
        wait_ms = min(max(1, round(timeout * 1000)), _INT32_MAX) if timeout else 0
        self._sdk.klyra_client_set_max_wait(self._handle, wait_ms)
        self._sdk.klyra_client_register(self._handle, _library.encode(client_id))
        self._sdk.klyra_client_set_user_id_override(self._handle, _library.encode(user_id_override))

    def close(self) -> None:
        """Releases the SDK's client; records already returned stay usable."""
        with self._lock:
            if self._handle:
                self._sdk.klyra_client_release(self._handle)
                self._handle = None

    def __enter__(self) -> "Client":
        return self

    def __exit__(self, *_exception: Any) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_handle", None):
            self.close()

    @property
    def version(self) -> str:
        """The SDK's version text."""
        return _library.take_text(self._sdk.klyra_client_version(self._live())) or ""

    def identify(
        self,
        audio: Union[str, "os.PathLike[str]", Samples],
        rate: Optional[int] = None,
        *,
        channels: Optional[int] = None,
        offset_ms: int = 0,
        duration_ms: int = 0,
        action: int = 1,
        progress: Optional[Progress] = None,
    ) -> List[Match]:
        """The songs that match audio: an audio file's path (WAV, FLAC, Ogg,
        MP3 ... : an excerpt of at most ten seconds of its first channel, see
        :mod:`klyra.audio_file`), or 16-bit samples at ``rate`` Hz, used whole
        (see :mod:`klyra.samples`). ``offset_ms`` and ``duration_ms`` tell
        the service where samples lie in their song. Raises
        FileNotFoundError (or another OSError) for a file that cannot be
        opened, a :class:`klyra.KlyraError` subclass when the SDK fails."""
        call = _ProgressCall(progress or self._progress)
        with self._lock:
            handle = self._live()
            self._sdk.klyra_client_set_progress(handle, call.as_argument(), None)
            try:
                if isinstance(audio, (str, os.PathLike)):
                    if rate is not None:
                        raise TypeError("rate is given by the audio file, not by the caller")
                    excerpt = decoded_excerpt(audio)
                    if excerpt is None:
                        code = self._sdk.klyra_client_identify_file(
                            handle, os.fsencode(audio), action)
                    else:
                        frames = frames_of(excerpt.samples)
                        code = self._sdk.klyra_client_identify_samples(
                            handle, frames.pointer, frames.frames, 1, excerpt.rate,
                            excerpt.offset_ms, excerpt.duration_ms, action)
                else:
                    if rate is None:
                        raise TypeError("samples need their rate")
                    frames = frames_of(audio, channels)
                    code = self._sdk.klyra_client_identify_samples(
                        handle, frames.pointer, frames.frames, frames.channels, rate,
                        offset_ms, duration_ms, action)
            finally:
                self._sdk.klyra_client_set_progress(handle, _library.PROGRESS_FUNCTION(), None)
            call.reraise(code)
            self._check(code, self._sdk.klyra_client_error_message, handle)
            count = self._sdk.klyra_client_result_count(handle)
            return [Match._from_handle(self._sdk.klyra_client_result(handle, i)) for i in range(count)]

    def ping(self) -> None:
        """Asks the service whether it answers; raises when it does not."""
        with self._lock:
            handle = self._live()
            self._check(self._sdk.klyra_client_ping(handle), self._sdk.klyra_client_error_message,
                        handle)

    def verify(
        self,
        match: Match,
        samples: Samples,
        rate: int,
        *,
        channels: Optional[int] = None,
        offset_ms: int = 0,
        duration_ms: int = 0,
    ) -> Verification:
        """Asks the match's server whether samples are that song."""
        song = _song_handle(match)
        frames = frames_of(samples, channels)
        matched = ctypes.c_int32(0)
        position = ctypes.c_int32(-1)
        with self._lock:
            code = self._sdk.klyra_song_verify(
                song, frames.pointer, frames.frames, frames.channels, rate, offset_ms,
                duration_ms, ctypes.byref(matched), ctypes.byref(position))
            self._check(code, self._sdk.klyra_song_error_message, song)
        return Verification(matched=bool(matched.value), position_ms=position.value)

    def albums(self, match: Match, *, progress: Optional[Progress] = None) -> List[Album]:
        """The albums that contain the match's song."""
        song = _song_handle(match)
        call = _ProgressCall(progress or self._progress)
        with self._lock:
            self._sdk.klyra_song_set_progress(song, call.as_argument(), None)
            try:
                code = self._sdk.klyra_song_query_albums(song)
            finally:
                self._sdk.klyra_song_set_progress(song, _library.PROGRESS_FUNCTION(), None)
            call.reraise(code)
            self._check(code, self._sdk.klyra_song_error_message, song)
            count = self._sdk.klyra_song_album_count(song)
            return [Album._from_handle(self._sdk.klyra_song_album(song, i)) for i in range(count)]

    def tracks(self, album: Album) -> List[Match]:
        """The tracks of an album (with track number and media index)."""
        handle = album._handle.address if album._handle is not None else None
        if not handle:
            raise ValueError("the album does not come from Client.albums")
        with self._lock:
            self._check(self._sdk.klyra_album_query_tracks(handle),
                        self._sdk.klyra_album_error_message, handle)
            count = self._sdk.klyra_album_track_count(handle)
            return [Match._from_handle(self._sdk.klyra_album_track(handle, i)) for i in range(count)]

    def upload(
        self,
        samples: Samples,
        rate: int,
        *,
        channels: Optional[int] = None,
        title: Optional[str] = None,
        artist: Optional[str] = None,
        genre: Optional[str] = None,
        album: Optional[str] = None,
        release_date: Optional[str] = None,
        track_number: int = -1,
        media_index: int = -1,
    ) -> Optional[str]:
        """Sends the fingerprint of samples with the tags so that the service
        learns the recording; every tag not given is sent as not given.
        Returns the id the service gave the song ("42-1"), or None when its
        answer named none."""
        for name, number in (("track_number", track_number), ("media_index", media_index)):
            if not -1 <= number <= _INT32_MAX:
                raise ValueError(f"{name} {number} is outside -1 to {_INT32_MAX}")
        frames = frames_of(samples, channels)
        with self._lock:
            job = self._sdk.klyra_client_upload(self._live())
            if not job:
                raise MemoryError("the SDK could not make an upload job")
            try:
                for setter, text in (("title", title), ("artist", artist), ("genre", genre),
                                     ("album", album), ("release_date", release_date)):
                    getattr(self._sdk, "klyra_upload_set_" + setter)(job, _library.encode(text))
                self._sdk.klyra_upload_set_track_number(job, track_number)
                self._sdk.klyra_upload_set_media_index(job, media_index)
                self._sdk.klyra_upload_start(job, rate)
                code = self._sdk.klyra_upload_feed(job, frames.pointer, frames.frames,
                                                   frames.channels)
                if code == 0:
                    code = self._sdk.klyra_upload_send(job)
                if code != 0:
                    raise error_for(code, _library.take_text(self._sdk.klyra_upload_error_message(job)),
                                    _library.take_text(self._sdk.klyra_upload_service_text(job)))
                return _library.take_text(self._sdk.klyra_upload_song_id(job))
            finally:
                self._sdk.klyra_upload_release(job)

    def _live(self) -> int:
        if not self._handle:
            raise ValueError("the client is closed")
        return self._handle

    @staticmethod
    def _check(code: int, error_message: Callable[[int], Optional[int]], handle: int) -> None:
        if code != 0:
            raise error_for(code, _library.take_text(error_message(handle)))


def _song_handle(match: Match) -> int:
    handle = match._handle.address if match._handle is not None else None
    if not handle:
        raise ValueError("the match does not come from Client.identify, albums or tracks")
    return handle


def _apply_settings(
    sdk: ctypes.CDLL,
    redirector: Optional[Union[Address, Sequence[Address]]],
    server: Optional[Address],
    redirector_wait_ms: int,
) -> None:
    redirectors: List[Tuple[str, int]] = []
    if isinstance(redirector, (str, tuple)):
        redirectors = [_host_port(redirector)]
    elif redirector is not None:
        redirectors = [_host_port(address) for address in redirector]
    if len(redirectors) > 2:
        raise ValueError("at most two redirectors")
    if len(redirectors) == 1:
        redirectors.append(redirectors[0])
    if redirectors:
        first, second = redirectors
    elif server is not None:
        # The server alone, as klyra's --server alone: no redirector is
        # asked (an empty host is one the SDK does not connect to).
        first, second = ("", 0), ("", 0)
    else:
        first, second = (None, 0), (None, 0)
    server_host, server_port = _host_port(server) if server is not None else (None, 0)
    code = sdk.klyra_set_service_settings(
        _library.encode(first[0]), first[1], _library.encode(second[0]), second[1],
        _library.encode(server_host), server_port, redirector_wait_ms)
    if code != 0:
        raise error_for(code, "a host name is longer than 127 characters or a port above 65535")
