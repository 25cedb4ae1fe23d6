"""A host with its own X11 window: plays a side-by-side film in Dubois with
the eyes swapped, then saves the presented picture as a PPM file.
    python3 stereo_host.py FILM.mp4 snapshot.ppm
"""
import ctypes
import ctypes.util
import sys
import time

import nerla


def own_window(width, height):
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, width,
                                     height, 0, 0, 0)
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    return x11, display, window


def main(film, output):
    x11, display, window = own_window(640, 360)
    if not nerla.Init(0, 0):
        raise nerla.NerlaError("Nerla_Init")
    channel = nerla.open_file(film, window, nerla.NERLA_FLAG_SIDE_BY_SIDE)
    for value in (nerla.NERLA_VIEW_DUBOIS, nerla.NERLA_VIEW_SWAP_ON):
        if not nerla.ChannelSetAttribute(channel, nerla.NERLA_ATTRIB_VIEW, value):
            raise nerla.NerlaError("view")
    print(f"view mode {nerla.ChannelGetAttribute(channel, nerla.NERLA_ATTRIB_VIEW):.0f}, "
          f"length {nerla.ChannelGetLength(channel, nerla.NERLA_UNIT_SECONDS):.2f} s")
    if not nerla.ChannelPlay(channel):
        raise nerla.NerlaError("play")
    # Positions in seconds are whole: milliseconds show the progress.
    deadline = time.monotonic() + 5
    while (nerla.ChannelGetPosition(channel, nerla.NERLA_UNIT_MILLISECONDS) < 1000
           and time.monotonic() < deadline):
        time.sleep(0.05)
    nerla.ChannelPause(channel)
    width, height, rgb = nerla.snapshot(channel)
    with open(output, "wb") as file:
        file.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)
    print(f"snapshot {width}x{height} to {output}")
    nerla.StreamFree(channel)
    nerla.Free()
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: stereo_host.py FILM SNAPSHOT.ppm")
    try:
        main(sys.argv[1], sys.argv[2])
    except nerla.NerlaError as error:
        sys.exit(str(error))
