/* A host with its own X11 window: plays a side-by-side film in Dubois with
 * the eyes swapped, then saves the presented picture as a PPM file.
 *   cc stereo_host.c $(pkg-config --cflags --libs nerla) -lX11 -o stereo_host
 *   ./stereo_host FILM.mp4 snapshot.ppm */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <nerla.h>
#include <stdio.h>
#include <time.h>

static int fail(const char* what) {
    char detail[512];
    const int32_t code = Nerla_ErrorGetCode();
    Nerla_ErrorGetDetail(detail, sizeof detail);
    fprintf(stderr, "%s: %s (code %d)%s%s\n", what, Nerla_ErrorGetText(code), code,
            detail[0] ? ": " : "", detail);
    return 1;
}

static int save(const NerlaBitmap* picture, const char* path) {
    FILE* file = fopen(path, "wb");
    if (!file)
        return 0;
    fprintf(file, "P6\n%d %d\n255\n", picture->width, picture->height);
    for (int y = 0; y < picture->height; ++y) {
        const uint8_t* row = picture->pixels + (size_t)y * picture->stride;
        for (int x = 0; x < picture->width; ++x) {
            const uint8_t rgb[3] = {row[4 * x + 2], row[4 * x + 1], row[4 * x]}; /* BGRA */
            fwrite(rgb, 1, 3, file);
        }
    }
    return fclose(file) == 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s FILM SNAPSHOT.ppm\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 360,
                                              0, 0, BlackPixel(display, 0));
    XStoreName(display, window, "Nerla stereo host");
    XMapWindow(display, window);
    XSync(display, False);

    /* The window goes to the channel; Nerla_Init's default window is not needed. */
    if (!Nerla_Init(0, 0))
        return fail("Nerla_Init");
    const NerlaHandle channel =
        Nerla_StreamCreateFile(argv[1], 0, (NerlaWindow)window, NERLA_FLAG_SIDE_BY_SIDE);
    if (!channel)
        return fail(argv[1]);
    if (!Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VIEW, NERLA_VIEW_DUBOIS) ||
        !Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VIEW, NERLA_VIEW_SWAP_ON))
        return fail("view");
    printf("view mode %.0f, length %.2f s\n", Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VIEW),
           Nerla_ChannelGetLength(channel, NERLA_UNIT_SECONDS));
    if (!Nerla_ChannelPlay(channel))
        return fail("play");
    /* Positions in seconds are whole: milliseconds show the progress. */
    const struct timespec tick = {0, 50 * 1000 * 1000};
    for (int i = 0; i < 100 && Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) < 1000;
         ++i)
        nanosleep(&tick, NULL);
    Nerla_ChannelPause(channel);

    NerlaBitmap* picture = Nerla_ChannelGetBitmap(channel, 0); /* 0: the channel's own window */
    if (!picture)
        return fail("snapshot");
    const int saved = save(picture, argv[2]);
    printf("snapshot %dx%d at %.0f ms to %s\n", picture->width, picture->height,
           Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS), argv[2]);
    Nerla_FreeMem(picture);

    Nerla_StreamFree(channel);
    Nerla_Free();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return saved ? 0 : 1;
}
