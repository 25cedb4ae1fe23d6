"""The Nerla engine through ctypes: the prototypes and constants of
include/nerla.h that these examples use, each written once here.

The library is libnerla.so.1, or the file named by NERLA_LIBRARY. Paths are
passed as UTF-16 with NERLA_FLAG_UNICODE: ctypes' c_wchar_p is UTF-32 on
Linux, which the engine does not read.
"""
import ctypes
import os

_lib = ctypes.CDLL(os.environ.get("NERLA_LIBRARY", "libnerla.so.1"))

NERLA_OK = 0
NERLA_ERROR_FORMAT = 16
NERLA_FLAG_UNICODE = 0x80000000
NERLA_FLAG_SIDE_BY_SIDE = 0x123456
NERLA_FLAG_TOP_BOTTOM = 0x432100
NERLA_UNIT_SECONDS = 0
NERLA_UNIT_MILLISECONDS = 2
NERLA_ATTRIB_VOLUME = 1
NERLA_ATTRIB_RATE = 3
NERLA_ATTRIB_VIEW = 5
NERLA_VIEW_DUBOIS = 11
NERLA_VIEW_SWAP_ON = 666
NERLA_VIEW_SWAP_OFF = 667

Handle = ctypes.c_uint32
Window = ctypes.c_size_t  # uintptr_t: an X11 window id


class Bitmap(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("stride", ctypes.c_int32), ("pixels", ctypes.POINTER(ctypes.c_uint8))]


def _export(name, result, *arguments):
    function = getattr(_lib, name)
    function.restype = result
    function.argtypes = list(arguments)
    return function


Init = _export("Nerla_Init", ctypes.c_int32, Window, ctypes.c_int32)
Free = _export("Nerla_Free", ctypes.c_int32)
ErrorGetCode = _export("Nerla_ErrorGetCode", ctypes.c_int32)
ErrorGetText = _export("Nerla_ErrorGetText", ctypes.c_char_p, ctypes.c_int32)
ErrorGetDetail = _export("Nerla_ErrorGetDetail", ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32)
StreamCreateFile = _export("Nerla_StreamCreateFile", Handle, ctypes.c_void_p, ctypes.c_int32,
                           Window, ctypes.c_uint32)
StreamFree = _export("Nerla_StreamFree", ctypes.c_int32, Handle)
ChannelPlay = _export("Nerla_ChannelPlay", ctypes.c_int32, Handle)
ChannelPause = _export("Nerla_ChannelPause", ctypes.c_int32, Handle)
ChannelGetLength = _export("Nerla_ChannelGetLength", ctypes.c_double, Handle, ctypes.c_int32)
ChannelGetPosition = _export("Nerla_ChannelGetPosition", ctypes.c_double, Handle, ctypes.c_int32)
ChannelSetAttribute = _export("Nerla_ChannelSetAttribute", ctypes.c_int32, Handle, ctypes.c_int32,
                              ctypes.c_float)
ChannelGetAttribute = _export("Nerla_ChannelGetAttribute", ctypes.c_float, Handle, ctypes.c_int32)
ChannelGetBitmap = _export("Nerla_ChannelGetBitmap", ctypes.POINTER(Bitmap), Handle, ctypes.c_uint32)
FreeMem = _export("Nerla_FreeMem", ctypes.c_int32, ctypes.c_void_p)


class NerlaError(Exception):
    """The last failure: its code, the code's text and the failure's detail."""

    def __init__(self, what):
        self.code = ErrorGetCode()
        self.detail = last_detail()
        text = ErrorGetText(self.code).decode()
        super().__init__(f"{what}: {text} (code {self.code})" +
                         (f": {self.detail}" if self.detail else ""))


def last_detail():
    length = ErrorGetDetail(None, 0)
    buffer = ctypes.create_string_buffer(length + 1)
    ErrorGetDetail(buffer, length + 1)
    return buffer.value.decode("utf-8", "replace")


def open_file(path, window=0, flags=0):
    """Opens `path` (str or bytes) into a channel; raises NerlaError."""
    if isinstance(path, str):
        data = ctypes.create_string_buffer((path + "\0").encode("utf-16-le"))
        flags |= NERLA_FLAG_UNICODE
    else:
        data = ctypes.create_string_buffer(bytes(path))
        flags &= ~NERLA_FLAG_UNICODE
    channel = StreamCreateFile(data, 0, window, flags)
    if not channel:
        raise NerlaError(str(path))
    return channel


def snapshot(channel, window_id=0):
    """The picture of a channel's window as (width, height, RGB bytes)."""
    picture = ChannelGetBitmap(channel, window_id)
    if not picture:
        raise NerlaError("snapshot")
    try:
        bitmap = picture.contents
        bgra = ctypes.string_at(bitmap.pixels, bitmap.stride * bitmap.height)
        rows = b"".join(bgra[y * bitmap.stride:y * bitmap.stride + bitmap.width * 4]
                        for y in range(bitmap.height))
        rgb = bytearray(bitmap.width * bitmap.height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = rows[2::4], rows[1::4], rows[0::4]
        return bitmap.width, bitmap.height, bytes(rgb)
    finally:
        FreeMem(picture)
