"""REZ RIFF files (``.dat``): compressed words in a RIFF WAVE file of format
category 2, byte for byte as ``vctool -c -r`` writes them, and read by the
rules the program reads them by: the library's vctool_rez_header_write and
vctool_rez_header_parse."""
from __future__ import annotations

import os
import struct
from typing import NamedTuple, Union

import numpy as np

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# The format record of a compressed file, for the words of a refusal:
# category, channels, rate, bytes a second, block alignment, bits per
# sample, silence deletion and the 41-byte id text. The library writes and
# parses the header.
_FORMAT = struct.Struct("<HHIIHHH41s")
_CATEGORY = 2
# The id texts a file may carry for this codec.
_KNOWN_COMPRESSIONS = (b"HALVERON;ADPCM;8", b"Halveron ADPCM 1991;8")


class Prompt(NamedTuple):
    """What `read_prompt` gives: the words, their bits per sample and the
    rate the header declares."""
    words: np.ndarray
    bits: int
    rate: int


def write_prompt(path: PathLike, words: np.ndarray, bits: int, rate: int = 7200) -> None:
    """Write compressed words as an REZ RIFF file, as ``vctool -c -r`` does.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file to write (replaced when it exists). The program names such
        files ``*.dat``; this function takes the name as given.
    words : numpy.ndarray
        1-D uint16 words, as `encode` or `Encoder.process` give them.
    bits : int
        Bits per sample they were encoded with: 2, 3 or 4.
    rate : int, optional
        The rate the header declares, 7200 unless the program's ``-z`` is
        wanted (1 to 65535).

    Raises
    ------
    TypeError
        When words are not uint16 or bits or rate is not an int.
    ValueError
        When words are not 1-D, bits is not 2, 3 or 4, or rate is outside
        1 to 65535.
    OSError
        When the file cannot be written.
    """
    from . import _fs_path, _vctool

    target = _fs_path(path)
    checked = _vctool._checked_words(words)
    _vctool._check_bits(bits)
    if not isinstance(rate, int) or isinstance(rate, bool):
        raise TypeError(f"rate must be an int, not {type(rate).__name__}")
    if not 1 <= rate <= 0xFFFF:
        raise ValueError(f"rate must be 1 to 65535 Hz, as the program declares rates, not {rate}")
    if 2 * len(checked) > 0xFFFFFFFF - _vctool._REZ_HEADER_SIZE:
        raise ValueError(f"{len(checked)} words are more than a RIFF file holds")
    header = _vctool._rez_header(bits, len(checked), rate)
    with open(target, "wb") as f:
        f.write(header)
        f.write(checked.astype("<u2", copy=False).tobytes())


def _chunks(data: bytes, start: int, end: int):
    """(id, payload offset, payload size) of the chunks in data[start:end]."""
    at = start
    while at + 8 <= end:
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


def _why_refused(data: bytes) -> str:
    """What keeps a file the library refused from being an REZ RIFF file, in
    words; the library's parse decides, this only explains."""
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return "not a RIFF WAVE file"
    end = min(len(data), 8 + struct.unpack_from("<I", data, 4)[0])
    fmt = None
    for cid, at, size in _chunks(data, 12, end):
        if cid == b"fmt " and fmt is None:
            if size < 2 or at + 2 > len(data):
                return "its format chunk is too short"
            category = struct.unpack_from("<H", data, at)[0]
            if category != _CATEGORY:
                return f"its format category is {category}, not the compressed category 2"
            if size < _FORMAT.size or at + _FORMAT.size > len(data):
                return f"its format chunk holds {size} bytes, too few for a compressed format"
            fmt = _FORMAT.unpack_from(data, at)
        elif cid == b"data" and fmt is not None:
            _, channels, _, _, _, bits, _, compression = fmt
            if channels != 1:
                return f"it has {channels} channels, not 1"
            text = compression.split(bytes(1), 1)[0]
            if text not in _KNOWN_COMPRESSIONS:
                return f"its compression is {text!r}, not this codec's"
            if bits not in (2, 3, 4):
                return f"it declares {bits} bits per sample, not 2, 3 or 4"
            break
    if fmt is None:
        return "it has no format chunk"
    return "it has no data chunk behind its format chunk"


def read_prompt(path: PathLike) -> Prompt:
    """Read an REZ RIFF file, as ``vctool`` reads one to decompress it.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file, as written by ``vctool -c -r`` or `write_prompt`.

    Returns
    -------
    Prompt
        ``(words, bits, rate)``: the uint16 words of the data chunk (as far
        as the file holds them), the bits per sample and the rate of the
        format record. ``decode(words, bits)`` gives the samples.

    Raises
    ------
    TypeError
        When path is not path-like.
    ValueError
        When the file is no REZ RIFF file the program decompresses: no RIFF
        WAVE form, no format or data chunk, another category, more than one
        channel, an unknown compression text, or bits per sample other than
        2, 3 or 4.
    OSError
        When the file cannot be read.
    """
    from . import _fs_path, _vctool

    source = _fs_path(path)
    with open(source, "rb") as f:
        data = f.read()
    found = _vctool._rez_parse(data)
    if found is None:
        raise ValueError(f"{os.fsdecode(source)}: {_why_refused(data)}; vctool -c -r or vctool.write_prompt writes "
                         f"REZ RIFF files")
    bits, rate, offset, count = found
    words = np.frombuffer(data, dtype="<u2", count=count, offset=offset).astype(np.uint16)
    return Prompt(words, bits, rate)
