"""Audio files for ``Client.identify(path)``: which reader takes a file, and
the excerpt of the files the SDK does not read itself.

The SDK reads PCM 8/16-bit and mu-law WAV files (and a few WAV layouts that
libsndfile refuses); every other format libsndfile knows (FLAC, Ogg Vorbis,
Opus, MP3, AIFF, float WAV ...) is decoded here through the ``soundfile``
package (Debian: python3-soundfile) into the excerpt the SDK would have
taken: the song length S in whole seconds, from T = 65 s for songs of 86 s
or more (else 0), at most ten seconds of the first channel. The SDK cannot
decode them itself: it links its XML parser and the platform only.
"""

from __future__ import annotations

import os
from dataclasses import dataclass
from typing import Any, Optional, Union

from .errors import KlyraError

# The SDK's excerpt rule (src/audio/excerpt.h), in seconds.
_LONG_SONG = 86
_LONG_SONG_START = 65
_EXCERPT = 10
_SHORTEST = 4
# The WAV encodings that the SDK's own reader takes.
_SDK_WAV_SUBTYPES = {"PCM_16", "PCM_U8", "ULAW"}

Path = Union[str, "os.PathLike[str]"]


@dataclass
class Excerpt:
    """Mono 16-bit samples (a numpy array) at ``rate`` Hz and where they lie
    in their song, as ``klyra_client_identify_samples`` takes them."""

    samples: Any
    rate: int
    offset_ms: int
    duration_ms: int


def _soundfile() -> Optional[Any]:
    try:
        import soundfile
    except (ImportError, OSError):  # OSError: the package without libsndfile
        return None
    return soundfile


def decoded_excerpt(path: Path) -> Optional[Excerpt]:
    """None when the SDK reads the file itself; else its excerpt. Raises
    FileNotFoundError (and the other OSErrors of opening) for a file that
    cannot be opened, and KlyraError (code 1) for one that holds no audio
    the rule can use."""
    name = os.fsdecode(path)
    with open(path, "rb"):  # the file error of a missing or unreadable file
        pass
    soundfile = _soundfile()
    if soundfile is None:
        return None  # only the SDK's reader is at hand
    try:
        info = soundfile.info(name)
    except RuntimeError:  # soundfile.LibsndfileError
        return None  # not libsndfile's: the SDK's reader may still take it
    if info.format == "WAV" and info.subtype in _SDK_WAV_SUBTYPES:
        return None
    rate = int(info.samplerate)
    song_seconds = info.frames // rate if rate > 0 else 0
    if song_seconds < _SHORTEST:
        raise KlyraError(1, f"{name}: song is too short ({song_seconds} s; at least {_SHORTEST} s)")
    start = _LONG_SONG_START if song_seconds >= _LONG_SONG else 0
    seconds = min(_EXCERPT, song_seconds - start)
    try:
        with soundfile.SoundFile(name) as audio:
            audio.seek(start * rate)
            samples = audio.read(seconds * rate, dtype="int16", always_2d=True)
    except RuntimeError as error:
        raise KlyraError(1, f"{name}: {error}") from error
    if len(samples) < seconds * rate:
        raise KlyraError(1, f"{name}: the file ends before its stated length")
    return Excerpt(samples[:, 0].copy(), rate, start * 1000, song_seconds * 1000)

