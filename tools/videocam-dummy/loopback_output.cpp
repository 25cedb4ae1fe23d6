/*
 * Finds a v4l2loopback node that takes video output, fixes its format at the requested size, and
 * then turns each bottom-up BGRX picture into that format and writes it to the node. open tries
 * the candidate nodes, checks each with isLoopback, then tries formats in order through setFormat.
 * The format that sticks decides both the size of frame_ in the constructor and the path write
 * takes. The object owns the descriptor and closes it in its destructor.
 */
#include "loopback_output.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A failed capability query counts as not a loopback, and so does a node that cannot take video
// output.
bool isLoopback(int fd) {
    v4l2_capability capability{};
    if (ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) {
        return false;
    }
    // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone, so it is used
    // instead of the whole device's capabilities.
    const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                              ? capability.device_caps
                              : capability.capabilities;
    return std::strcmp(reinterpret_cast<const char*>(capability.driver), "v4l2 loopback") == 0 &&
           (caps & V4L2_CAP_VIDEO_OUTPUT) != 0;
}

// Sets the output format; false when the device answers another size or
// format.
bool setFormat(int fd, int width, int height, uint32_t format) {
    v4l2_format request{};
    request.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    request.fmt.pix.width = static_cast<uint32_t>(width);
    request.fmt.pix.height = static_cast<uint32_t>(height);
    request.fmt.pix.pixelformat = format;
    request.fmt.pix.field = V4L2_FIELD_NONE;
    // YUYV packs two bytes per pixel and the 32-bit formats four; 640x480 in YUYV gives 1280 bytes
    // a line and 614400 a frame.
    const uint32_t pixelBytes = format == V4L2_PIX_FMT_YUYV ? 2 : 4;
    request.fmt.pix.bytesperline = static_cast<uint32_t>(width) * pixelBytes;
    request.fmt.pix.sizeimage = request.fmt.pix.bytesperline * static_cast<uint32_t>(height);
    request.fmt.pix.colorspace =
        format == V4L2_PIX_FMT_YUYV ? V4L2_COLORSPACE_SMPTE170M : V4L2_COLORSPACE_SRGB;
    // VIDIOC_S_FMT may adjust the request to what the driver supports and writes the result back,
    // so width, height and format are compared after the call to catch a silent change.
    return ioctl(fd, VIDIOC_S_FMT, &request) == 0 &&
           request.fmt.pix.width == static_cast<uint32_t>(width) &&
           request.fmt.pix.height == static_cast<uint32_t>(height) &&
           request.fmt.pix.pixelformat == format;
}

// Narrows an int to a byte, saturating at 0 and 255 instead of wrapping.
uint8_t clampByte(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

std::unique_ptr<LoopbackOutput> LoopbackOutput::open(const std::string& path, int width, int height,
                                                     std::string& error) {
    std::vector<std::string> candidates;
    if (!path.empty()) {
        candidates.push_back(path);
    } else {
        // With no path given, /dev/video0 to /dev/video63 are tried in order.
        for (int n = 0; n < 64; ++n) {
            candidates.push_back("/dev/video" + std::to_string(n));
        }
    }
    for (const std::string& candidate : candidates) {
        // O_NONBLOCK lets write return at once instead of waiting when the device cannot take a
        // frame.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Nodes that fail to open or are not loopback outputs are skipped silently; the first
        // loopback output found ends the search, whether or not a format fits.
        if (!isLoopback(fd)) {
            close(fd);
            continue;
        }
        // YUYV is what webcam readers take most widely; it needs an even width.
        for (const uint32_t format : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_XBGR32, V4L2_PIX_FMT_BGR32}) {
            // An odd width skips YUYV because each four-byte YUYV group covers a pixel pair; the
            // first format the device keeps unchanged wins.
            if ((format != V4L2_PIX_FMT_YUYV || width % 2 == 0) &&
                setFormat(fd, width, height, format)) {
                return std::unique_ptr<LoopbackOutput>(
                    new LoopbackOutput(fd, candidate, width, height, format));
            }
        }
        error = candidate + " does not take " + std::to_string(width) + "x" +
                std::to_string(height) + " pictures";
        close(fd);
        return nullptr;
    }
    // Reached only when no candidate opened as a loopback output.
    error = path.empty() ? "no v4l2loopback device" : path + " is not a v4l2loopback output";
    return nullptr;
}

LoopbackOutput::LoopbackOutput(int fd, std::string path, int width, int height, uint32_t format)
    : fd_(fd), path_(std::move(path)), width_(width), height_(height), format_(format) {
    const size_t pixelBytes = format == V4L2_PIX_FMT_YUYV ? 2 : 4;
    // frame_ holds one converted frame in the chosen format and is reused by every write; 640x480
    // is 614400 bytes in YUYV and 1228800 in the 32-bit formats.
    frame_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * pixelBytes);
}

LoopbackOutput::~LoopbackOutput() {
    close(fd_);
}

void LoopbackOutput::write(const uint8_t* bottomUpBgrx) {
    const size_t inStride = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        // Rows are read from the bottom up so the output is top row first; with height 480, output
        // row 0 comes from input row 479.
        const uint8_t* in = bottomUpBgrx + static_cast<size_t>(height_ - 1 - y) * inStride;
        if (format_ != V4L2_PIX_FMT_YUYV) {
            // For the 32-bit formats the row is copied as it is, since input and output strides
            // are both width times four.
            std::memcpy(frame_.data() + static_cast<size_t>(y) * inStride, in, inStride);
            continue;
        }
        // BT.601 limited range, chroma of each pixel pair averaged.
        uint8_t* out = frame_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 2;
        // Each input pixel pair of 8 bytes becomes 4 output bytes, Y0 U Y1 V; the fourth byte of
        // each input pixel is ignored.
        for (int x = 0; x < width_; x += 2, in += 8, out += 4) {
            const int b0 = in[0], g0 = in[1], r0 = in[2];
            const int b1 = in[4], g1 = in[5], r1 = in[6];
            const int r = (r0 + r1) / 2, g = (g0 + g1) / 2, b = (b0 + b1) / 2;
            // For two white pixels (255, 255, 255), Y is ((220 * 255 + 128) >> 8) + 16 = 235, and
            // both chroma bytes come to 0 + 128 = 128.
            out[0] = clampByte(((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
            out[1] = clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            out[2] = clampByte(((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
            out[3] = clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
    // A reader that is behind drops this frame; the next one follows.
    const ssize_t written = ::write(fd_, frame_.data(), frame_.size());
    (void)written;
}
