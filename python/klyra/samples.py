"""Turns what callers pass as audio into the SDK's 16-bit interleaved frames.

Accepted: a numpy array of an integer type, 1-D (mono) or 2-D of shape
(frames, channels); anything with the buffer protocol of 16-bit signed items
(``array.array('h')``, a memoryview of format ``h``); or a sequence of ints
(mono, or interleaved with ``channels=2``). One or two channels; of two the
SDK uses the left one. numpy is used only when the caller passes an array.
"""

from __future__ import annotations

import array
import ctypes
from dataclasses import dataclass
from typing import Any, Optional, Sequence, Union

Samples = Union[Sequence[int], "array.array[int]", memoryview, Any]


@dataclass
class Frames:
    """Frames ready for a C call; ``keep`` holds the memory behind ``pointer``."""

    pointer: Any
    frames: int
    channels: int
    keep: Any


def _from_numpy(samples: Any, channels: Optional[int]) -> Optional[Frames]:
    numpy = type(samples).__module__.split(".")[0] == "numpy"
    if not numpy:
        return None
    import numpy as np

    if not np.issubdtype(samples.dtype, np.integer):
        raise TypeError(f"samples must be 16-bit integers, not {samples.dtype}")
    if samples.ndim == 2:
        if channels is not None and channels != samples.shape[1]:
            raise ValueError(f"channels={channels} but the array has {samples.shape[1]} columns")
        channels = int(samples.shape[1])
    elif samples.ndim != 1:
        raise ValueError("samples must be a 1-D or 2-D array")
    if samples.dtype != np.int16:
        if samples.size and (samples.min() < -32768 or samples.max() > 32767):
            raise ValueError("samples do not fit in 16 bits")
        samples = samples.astype(np.int16)
    data = np.ascontiguousarray(samples)
    channels = channels or 1
    pointer = data.ctypes.data_as(ctypes.POINTER(ctypes.c_int16))
    return Frames(pointer, int(data.size) // channels, channels, data)


def frames_of(samples: Samples, channels: Optional[int] = None) -> Frames:
    """The frames of samples (see the module's text); raises TypeError or
    ValueError for what cannot be 16-bit samples."""
    if isinstance(samples, (str, bytes, bytearray)):
        raise TypeError("samples must be 16-bit integers (bytes are ambiguous: use array('h'))")
    from_numpy = _from_numpy(samples, channels)
    if from_numpy is not None:
        return from_numpy
    if isinstance(samples, memoryview) or isinstance(samples, array.array):
        view = memoryview(samples)
        if view.format != "h":
            raise TypeError(f"samples must be 16-bit signed items, not format {view.format!r}")
        data = array.array("h", view.tobytes())
    else:
        data = array.array("h", samples)  # OverflowError beyond 16 bits, TypeError for non-ints
    channels = channels or 1
    buffer = (ctypes.c_int16 * len(data)).from_buffer(data) if len(data) else None
    pointer = ctypes.cast(buffer, ctypes.POINTER(ctypes.c_int16)) if buffer is not None else None
    return Frames(pointer, len(data) // channels, channels, (data, buffer))
