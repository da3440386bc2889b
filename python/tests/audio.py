"""Test audio: music-like melodies (notes of 185 to 880 Hz with harmonics,
120 to 400 ms each, over a little noise) that the reference server matches,
and WAV files of them. Songs of different seeds do not match each other."""

from __future__ import annotations

import wave
from pathlib import Path

import numpy as np

RATE = 11025


def melody(seed: int, seconds: float, rate: int = RATE) -> np.ndarray:
    """16-bit mono samples, peak about 12000."""
    random = np.random.default_rng(seed)
    count = int(seconds * rate)
    mix = np.zeros(count)
    start = 0.0
    while start < seconds:
        length = 0.12 + 0.28 * random.random()
        fundamental = 110.0 * 2 ** ((9 + random.integers(28)) / 12)
        level = 0.3 + 0.7 * random.random()
        first = int(start * rate)
        last = min(count, first + int(1.5 * length * rate))
        t = np.arange(last - first) / rate
        envelope = np.minimum(1.0, t / 0.005) * np.exp(-t / (0.5 * length))
        for harmonic in range(1, 6):
            frequency = fundamental * harmonic
            if frequency >= rate / 2:
                break
            amplitude = level * (0.2 + random.random()) / harmonic
            mix[first:last] += amplitude * envelope * np.sin(2 * np.pi * frequency * t)
        start += length
    noise = (random.random(count) - 0.5) * 0.01
    return np.round(np.clip(mix * 0.25 + noise, -1, 1) * 12000).astype(np.int16)


def write_wav(path: Path, samples: np.ndarray, rate: int = RATE) -> Path:
    """A PCM 16-bit WAV file of samples (frames x channels, or mono)."""
    channels = 1 if samples.ndim == 1 else samples.shape[1]
    with wave.open(str(path), "wb") as file:
        file.setnchannels(channels)
        file.setsampwidth(2)
        file.setframerate(rate)
        file.writeframes(np.ascontiguousarray(samples, dtype="<i2").tobytes())
    return path
