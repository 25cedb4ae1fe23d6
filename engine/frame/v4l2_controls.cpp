/*
 * Gives V4L2 control access through a descriptor of its own on the device node. `V4l2Node` owns
 * that descriptor and closes it when destroyed, and turns query, get and set into single ioctls,
 * each retried when a signal interrupts it. Callers get the object only from `open`, as null or as
 * a node that is already open.
 */
#include "frame/v4l2_controls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_frame_debug

namespace nerla {
namespace {

// Repeats the ioctl only when a signal interrupted it. Any other failure returns at once with
// errno unchanged, so callers can log it.
int retried(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

class V4l2Node final : public V4l2Controls {
  public:
    // Takes ownership of `fd`; the destructor is the only place it is closed.
    explicit V4l2Node(int fd) : fd_(fd) {}
    ~V4l2Node() override { close(fd_); }
    V4l2Node(const V4l2Node&) = delete;
    V4l2Node& operator=(const V4l2Node&) = delete;

    std::optional<Range> query(uint32_t id) override {
        v4l2_queryctrl control{};
        control.id = id;
        if (retried(fd_, VIDIOC_QUERYCTRL, &control) < 0 ||
            (control.flags & V4L2_CTRL_FLAG_DISABLED)) {
            return std::nullopt;
        }
        return Range{control.minimum, control.maximum, control.step, control.default_value};
    }

    std::optional<int32_t> get(uint32_t id) override {
        v4l2_control control{};
        control.id = id;
        if (retried(fd_, VIDIOC_G_CTRL, &control) < 0) {
            return std::nullopt;
        }
        return control.value;
    }

    bool set(uint32_t id, int32_t value) override {
        v4l2_control control{};
        control.id = id;
        control.value = value;
        if (retried(fd_, VIDIOC_S_CTRL, &control) < 0) {
            // errno here is still the one from the failed ioctl, because `retried` returns right
            // after the call.
            GST_INFO("control 0x%x refused %d (errno %d)", id, value, errno);
            return false;
        }
        return true;
    }

  private:
    const int fd_;
};

}  // namespace

std::unique_ptr<V4l2Controls> V4l2Controls::open(const std::string& path) {
    // Controls work beside the streaming element's own open descriptor.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        GST_INFO("cannot open %s for its controls (errno %d)", path.c_str(), errno);
        return nullptr;
    }
    return std::make_unique<V4l2Node>(fd);
}

}  // namespace nerla
