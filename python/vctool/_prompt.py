"""REZ RIFF files (``.dat``): compressed words in a RIFF WAVE file of format
category 2, byte for byte as ``vctool -c -r`` writes them, and read by the
rules the program reads them by."""
from __future__ import annotations

import os
import struct
from typing import NamedTuple, Union

import numpy as np

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# The format record of a compressed file: category, channels, rate, bytes a
# second, block alignment, bits per sample, silence deletion and the 41-byte
# id text, 59 bytes, padded to an even length in the file.
_FORMAT = struct.Struct("<HHIIHHH41s")
_CATEGORY = 2
_COMPRESSION = b"HALVERON;ADPCM;8"
# The id texts a file may carry for this codec.
_KNOWN_COMPRESSIONS = (b"HALVERON;ADPCM;8", b"Halveron ADPCM 1991;8")
HEADER_SIZE = 88


class Prompt(NamedTuple):
    """What `read_prompt` gives: the words, their bits per sample and the
    rate the header declares."""
    words: np.ndarray
    bits: int
    rate: int


def _header(word_count: int, bits: int, rate: int) -> bytes:
    data = 2 * word_count
    fmt = _FORMAT.pack(_CATEGORY, 1, rate, (rate * bits // 8) & 0xFFFFFFFF, (bits + 7) // 8, bits, 0, _COMPRESSION)
    return b"".join([b"RIFF", struct.pack("<I", 4 + 8 + len(fmt) + 1 + 8 + data), b"WAVE",
                     b"fmt ", struct.pack("<I", len(fmt)), fmt, b"\0", b"data", struct.pack("<I", data)])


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
        wanted (0 to 65535).

    Raises
    ------
    TypeError
        When words are not uint16 or bits or rate is not an int.
    ValueError
        When words are not 1-D, bits is not 2, 3 or 4, or rate is outside
        0 to 65535.
    OSError
        When the file cannot be written.
    """
    from . import _fs_path, _vctool

    target = _fs_path(path)
    checked = _vctool._checked_words(words)
    _vctool._check_bits(bits)
    if not isinstance(rate, int) or isinstance(rate, bool):
        raise TypeError(f"rate must be an int, not {type(rate).__name__}")
    if not 0 <= rate <= 0xFFFF:
        raise ValueError(f"rate must be 0 to 65535 as the header keeps it, not {rate}")
    if 2 * len(checked) > 0xFFFFFFFF - HEADER_SIZE:
        raise ValueError(f"{len(checked)} words are more than a RIFF file holds")
    with open(target, "wb") as f:
        f.write(_header(len(checked), bits, rate))
        f.write(checked.astype("<u2", copy=False).tobytes())


def _chunks(data: bytes, start: int, end: int):
    """(id, payload offset, payload size) of the chunks in data[start:end]."""
    at = start
    while at + 8 <= end:
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


def read_prompt(path: PathLike) -> Prompt:
    """Read an REZ RIFF file, as ``vctool`` reads one to decompress it.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file, as written by ``vctool -c -r`` or `write_prompt`.

    Returns
    -------
    Prompt
        ``(words, bits, rate)``: the uint16 words of the data chunk, the
        bits per sample and the rate of the format record. ``decode(words,
        bits)`` gives the samples.

    Raises
    ------
    TypeError
        When path is not path-like.
    ValueError
        When the file is no REZ RIFF file of this codec: no RIFF WAVE form,
        no format or data chunk, another category, more than one channel, an
        unknown compression text, or bits per sample other than 2, 3 or 4.
    OSError
        When the file cannot be read.
    """
    from . import _fs_path

    source = _fs_path(path)
    with open(source, "rb") as f:
        data = f.read()
    name = os.fsdecode(source)

    def refuse(why: str) -> ValueError:
        return ValueError(f"{name}: {why}; vctool -c -r or vctool.write_prompt writes REZ RIFF files")

    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise refuse("not a RIFF WAVE file")
    end = min(len(data), 8 + struct.unpack_from("<I", data, 4)[0])
    fmt = None
    for cid, at, size in _chunks(data, 12, end):
        if cid == b"fmt " and fmt is None:
            # As the program reads it: the category first, then the fields
            # that category needs.
            if size < 2 or at + 2 > len(data):
                raise refuse("its format chunk is too short")
            category = struct.unpack_from("<H", data, at)[0]
            if category != _CATEGORY:
                raise refuse(f"its format category is {category}, not the compressed category 2")
            if size < _FORMAT.size or at + _FORMAT.size > len(data):
                raise refuse(f"its format chunk holds {size} bytes, too few for a compressed format")
            fmt = _FORMAT.unpack_from(data, at)
        elif cid == b"data":
            if fmt is None:
                continue  # a data chunk is looked for behind the format chunk
            _, channels, rate, _, _, bits, _, compression = fmt
            if channels != 1:
                raise refuse(f"it has {channels} channels, not 1")
            if compression.split(b"\0", 1)[0] not in _KNOWN_COMPRESSIONS:
                raise refuse(f"its compression is {compression.split(bytes(1), 1)[0]!r}, not this codec's")
            if bits not in (2, 3, 4):
                raise refuse(f"it declares {bits} bits per sample, not 2, 3 or 4")
            payload = data[at:min(at + size, len(data))]
            words = np.frombuffer(payload[:len(payload) // 2 * 2], dtype="<u2").astype(np.uint16)
            return Prompt(words, bits, rate)
    raise refuse("it has no format chunk" if fmt is None else "it has no data chunk")
