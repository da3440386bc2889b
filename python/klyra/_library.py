"""Finds and loads the SDK's shared library and declares its C functions.

The library is the one of ``include/klyra.h``: ``libSDKKlyra.so`` (Linux) or
``SDKKlyra.dll`` (32-bit Windows, for a 32-bit Python). It is looked for, in
order, at ``$KLYRA_LIBRARY``, next to this package, in the library folders of
the Python prefix and of CMake's default install prefix (``/usr/local``), and
finally by the system's own search (``ctypes.util.find_library``). Loaded
once per process, on first use.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
import sysconfig
import threading
from pathlib import Path
from typing import Iterator, Optional

LIBRARY_VARIABLE = "KLYRA_LIBRARY"
_FILE_NAME = "SDKKlyra.dll" if sys.platform == "win32" else "libSDKKlyra.so"

# Callback types of klyra.h (KLYRA_C_CALL is the C convention: CFUNCTYPE).
PROGRESS_FUNCTION = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32)
LOG_FUNCTION = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p)

_int = ctypes.c_int32
_text = ctypes.c_char_p
_owned = ctypes.c_void_p  # a text the caller frees with klyra_free
_handle = ctypes.c_void_p
_samples = ctypes.POINTER(ctypes.c_int16)

# name: (result type, argument types)
_FUNCTIONS = {
    "klyra_free": (None, [ctypes.c_void_p]),
    "klyra_set_service_settings": (_int, [_text, _int, _text, _int, _text, _int, _int]),
    "klyra_set_log_sink": (None, [LOG_FUNCTION, _int, ctypes.c_void_p]),
    "klyra_reset_log_sink": (None, []),
    "klyra_client_create": (_handle, []),
    "klyra_client_release": (None, [_handle]),
    "klyra_client_register": (None, [_handle, _text]),
    "klyra_client_set_user_id_override": (None, [_handle, _text]),
    "klyra_client_version": (_owned, [_handle]),
    "klyra_client_error_message": (_owned, [_handle]),
    "klyra_client_set_progress": (None, [_handle, PROGRESS_FUNCTION, ctypes.c_void_p]),
    "klyra_client_set_max_wait": (_int, [_handle, _int]),
    "klyra_client_identify_file": (_int, [_handle, _text, _int]),
    "klyra_client_identify_samples": (_int, [_handle, _samples, _int, _int, _int, _int, _int, _int]),
    "klyra_client_result_count": (_int, [_handle]),
    "klyra_client_result": (_handle, [_handle, _int]),
    "klyra_client_ping": (_int, [_handle]),
    "klyra_client_upload": (_handle, [_handle]),
    "klyra_song_release": (None, [_handle]),
    "klyra_song_title": (_owned, [_handle]),
    "klyra_song_artist": (_owned, [_handle]),
    "klyra_song_genre": (_owned, [_handle]),
    "klyra_song_isrc": (_owned, [_handle]),
    "klyra_song_duration": (_int, [_handle]),
    "klyra_song_confidence": (_int, [_handle]),
    "klyra_song_position": (_int, [_handle]),
    "klyra_song_number": (_int, [_handle]),
    "klyra_song_track_number": (_int, [_handle]),
    "klyra_song_media_index": (_int, [_handle]),
    "klyra_song_to_text": (_owned, [_handle]),
    "klyra_song_error_message": (_owned, [_handle]),
    "klyra_song_set_progress": (None, [_handle, PROGRESS_FUNCTION, ctypes.c_void_p]),
    "klyra_song_verify": (
        _int,
        [_handle, _samples, _int, _int, _int, _int, _int,
         ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_int32)],
    ),
    "klyra_song_query_albums": (_int, [_handle]),
    "klyra_song_album_count": (_int, [_handle]),
    "klyra_song_album": (_handle, [_handle, _int]),
    "klyra_album_release": (None, [_handle]),
    "klyra_album_title": (_owned, [_handle]),
    "klyra_album_artist": (_owned, [_handle]),
    "klyra_album_ean": (_owned, [_handle]),
    "klyra_album_street_date": (_owned, [_handle]),
    "klyra_album_country": (_owned, [_handle]),
    "klyra_album_type": (_owned, [_handle]),
    "klyra_album_media_index": (_int, [_handle]),
    "klyra_album_track_number": (_int, [_handle]),
    "klyra_album_to_text": (_owned, [_handle]),
    "klyra_album_error_message": (_owned, [_handle]),
    "klyra_album_query_tracks": (_int, [_handle]),
    "klyra_album_track_count": (_int, [_handle]),
    "klyra_album_track": (_handle, [_handle, _int]),
    "klyra_upload_release": (None, [_handle]),
    "klyra_upload_set_title": (None, [_handle, _text]),
    "klyra_upload_set_artist": (None, [_handle, _text]),
    "klyra_upload_set_genre": (None, [_handle, _text]),
    "klyra_upload_set_album": (None, [_handle, _text]),
    "klyra_upload_set_release_date": (None, [_handle, _text]),
    "klyra_upload_set_track_number": (None, [_handle, _int]),
    "klyra_upload_set_media_index": (None, [_handle, _int]),
    "klyra_upload_start": (None, [_handle, _int]),
    "klyra_upload_feed": (_int, [_handle, _samples, _int, _int]),
    "klyra_upload_send": (_int, [_handle]),
    "klyra_upload_error_message": (_owned, [_handle]),
    "klyra_upload_song_id": (_owned, [_handle]),
    "klyra_upload_service_text": (_owned, [_handle]),
}

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def candidates() -> Iterator[str]:
    """The places the library is looked for, in order."""
    given = os.environ.get(LIBRARY_VARIABLE)
    if given:
        yield given
        return
    yield str(Path(__file__).resolve().parent / _FILE_NAME)
    folders = [Path(sys.prefix) / "lib", Path("/usr/local/lib")]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        folders += [folder / multiarch for folder in list(folders)]
    for folder in folders:
        yield str(folder / _FILE_NAME)
    found = ctypes.util.find_library("SDKKlyra")
    if found:
        yield found


def load() -> ctypes.CDLL:
    """The loaded library with every function of klyra.h declared.

    Raises OSError naming every place tried when none holds the library (or
    when ``$KLYRA_LIBRARY`` names a file that cannot be loaded).
    """
    global _library
    with _lock:
        if _library is None:
            _library = _declare(_open())
        return _library


def _open() -> ctypes.CDLL:
    tried = []
    for path in candidates():
        if os.environ.get(LIBRARY_VARIABLE) or os.path.exists(path) or os.sep not in path:
            try:
                return ctypes.CDLL(path)
            except OSError as error:
                tried.append(f"{path} ({error})")
        else:
            tried.append(path)
    raise OSError(
        f"the Klyra SDK library {_FILE_NAME} was not found; set {LIBRARY_VARIABLE} to its path. "
        "Tried: " + "; ".join(tried)
    )


def _declare(library: ctypes.CDLL) -> ctypes.CDLL:
    for name, (result, arguments) in _FUNCTIONS.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


def take_text(address: Optional[int]) -> Optional[str]:
    """Decodes a text the library handed over and frees it (klyra_free).

    Texts are 8-bit in the SDK; they are read as Latin-1 so that every byte
    comes through (the service's code page is Windows-1252 in practice).
    """
    if not address:
        return None
    library = load()
    try:
        return ctypes.string_at(address).decode("latin-1")
    finally:
        library.klyra_free(address)


def encode(text: Optional[str]) -> Optional[bytes]:
    """A text for the library: Latin-1 bytes, or None for "not given".
    Raises ValueError for a text with NUL: the library would cut it there."""
    if text is not None and "\0" in text:
        raise ValueError("a text holds NUL, which would cut it short: " + repr(text[:40]))
    return None if text is None else text.encode("latin-1")
