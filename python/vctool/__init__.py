"""The vctool speech codec and its sample-rate converters on numpy arrays.

The codec turns 16-bit speech at 7200 Hz into 2-, 3- or 4-bit ADPCM words
and back, bit for bit as the vctool program does; the converters raise
7200 Hz to 14400, 21600, 11025 or 22050 Hz and lower 11025, 22050 and
44100 Hz recordings to 7200 or 11025 Hz.

Functions
---------
encode, decode, resample
    A whole stream at once.
read_recording
    Any recording, at 7200 Hz mono, as ``vctool --any-source`` reads it.
    `Recording` reads it block by block.
write_prompt, read_prompt
    REZ RIFF files (``.dat``), as ``vctool -c -r`` writes them.

Classes
-------
Encoder, Decoder, Converter
    The same block by block. Each locks itself, so one object may be shared
    by threads; each pickles with its whole state and is a context manager.

Every function is a plain Python function, so it pickles (for
``multiprocessing`` and ``dask.distributed``).
"""
from __future__ import annotations

import os
from typing import Any, Dict, Tuple, Union

import numpy as np

from . import _vctool
from ._prompt import Prompt, read_prompt, write_prompt
from ._vctool import CONVERSIONS, Converter, Decoder, Encoder, codec_version

__version__: str = _vctool.__version__

__all__ = [
    "CONVERSIONS", "Converter", "Decoder", "Encoder", "Prompt", "Recording", "codec_version", "decode", "encode",
    "read_prompt", "read_recording", "resample", "write_prompt", "__version__",
]

# The classes are documented and pickled under the package's name.
for _cls in (Encoder, Decoder, Converter):
    _cls.__module__ = __name__
del _cls

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def encode(samples: np.ndarray, bits: int) -> np.ndarray:
    """Encode a whole stream of speech.

    Parameters
    ----------
    samples : numpy.ndarray
        1-D int16 samples at 7200 Hz, in any stride. Floats in [-1, 1] are
        refused: convert them with ``(x * 32767).round().astype(np.int16)``.
    bits : int
        Bits per sample of the stream: 2, 3 or 4 (1800, 2700 or 3600 bytes
        a second).

    Returns
    -------
    numpy.ndarray
        uint16 words, three per code group. A trailing partial frame (fewer
        than 24, 16 or 12 samples) is not encoded, as by the program.

    Raises
    ------
    TypeError
        When the samples are not int16 or bits is not an int.
    ValueError
        When the samples are not 1-D or bits is not 2, 3 or 4.
    """
    return _vctool.encode(samples, bits)


def decode(words: np.ndarray, bits: int) -> np.ndarray:
    """Decode a whole stream of words.

    Parameters
    ----------
    words : numpy.ndarray
        1-D uint16 words, in any stride.
    bits : int
        Bits per sample the stream was encoded with: 2, 3 or 4.

    Returns
    -------
    numpy.ndarray
        int16 samples at 7200 Hz. One or two trailing words are not decoded,
        as by the program.

    Raises
    ------
    TypeError
        When the words are not uint16 or bits is not an int.
    ValueError
        When the words are not 1-D or bits is not 2, 3 or 4.
    """
    return _vctool.decode(words, bits)


def resample(samples: np.ndarray, conversion: str, filters: str = "long") -> np.ndarray:
    """Convert a whole stream to another rate.

    Parameters
    ----------
    samples : numpy.ndarray
        1-D int16 samples at the conversion's input rate, in any stride.
    conversion : str
        One of `CONVERSIONS`, named by its rates, such as ``"7200>22050"``.
    filters : str, optional
        ``"long"`` (32 taps, as vctool) or ``"short"`` (16, as vctool-short).

    Returns
    -------
    numpy.ndarray
        int16 samples at the output rate.

    Raises
    ------
    TypeError
        When the samples are not int16, or conversion or filters not a str.
    ValueError
        When the samples are not 1-D, or conversion or filters is unknown.
    """
    return _vctool.resample(samples, conversion, filters)


def _fs_path(path: PathLike, what: str = "path") -> bytes:
    """The file system's bytes of a path-like object, refusing a NUL."""
    try:
        name = os.fspath(path)
    except TypeError:
        raise TypeError(f"{what} must be a str, bytes or os.PathLike, not {type(path).__name__}; "
                        f"use str(x) or pathlib.Path(x)") from None
    encoded = os.fsencode(name)
    if b"\0" in encoded:
        at = encoded.index(b"\0")
        raise ValueError(f"{what} {name!r} holds a NUL character at index {at}, which no file name can hold; "
                         f"remove it, for example with {what}.replace('\\0', '')")
    return encoded


def read_recording(path: PathLike) -> Tuple[np.ndarray, Dict[str, Any]]:
    """Read any recording at 7200 Hz mono, as ``vctool --any-source`` does.

    libsndfile reads it (WAV of any kind, AIFF, FLAC, Ogg, ...), all
    channels are mixed to their mean, libsoxr resamples to 7200 Hz without
    dither, and the samples are rounded to 16 bits, clipping what lies past
    full scale.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The recording's file; ``"-"`` is standard input.

    Returns
    -------
    samples : numpy.ndarray
        int16 samples at 7200 Hz.
    facts : dict
        What the file says about itself: ``format``, ``encoding``, ``rate``,
        ``channels``, ``frames`` (None when unknown), ``duration_ms``, and
        what was done: ``resampled`` (bool), ``clipped`` (samples clipped).

    Raises
    ------
    TypeError
        When path is not path-like.
    ValueError
        When the path holds a NUL, or the file is no recording.
    OSError
        When the file cannot be opened, or libsndfile or libsoxr cannot be
        loaded.
    """
    return _vctool.read_recording(_fs_path(path))


class Recording(getattr(_vctool, "Recording", object)):  # type: ignore[misc]
    """Any recording at 7200 Hz mono as `read_recording` gives it, read block
    by block, so that memory stays the same however long it is.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The recording's file; ``"-"`` is standard input.

    ``read(max=65536)`` gives up to max int16 samples, an empty array at the
    end; ``facts`` is `read_recording`'s dict, whose ``duration_ms`` and
    ``clipped`` count what has been read so far. A context manager; ``close``
    frees the file.

    Raises
    ------
    TypeError, ValueError, OSError
        As `read_recording` does when the file cannot be opened; ``read``
        raises ValueError when reading fails part-way.
    """

    def __init__(self, path: PathLike) -> None:
        super().__init__(_fs_path(path))
