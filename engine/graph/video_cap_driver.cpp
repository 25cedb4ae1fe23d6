/*
 * Builds the driver's address from the environment. Width, height and user-draw queries each
 * become one request and answer over the driver's socket, narrowed to a 32-bit result.
 */
#include "graph/video_cap_driver.h"

#include <cstdlib>
#include <limits>

#include "frame/unix_socket_request.h"

namespace nerla {

VideoCapAddress VideoCapAddress::fromEnvironment() {
    VideoCapAddress address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or empty variable leaves socketPath empty.
    if (runtime && *runtime) {
        address.socketPath = std::string(runtime) + "/videoCamDummy";
    }
    address.pictureName = "/videoCamMappingObject";
    return address;
}

std::optional<int64_t> CVideoCapDriver::send(uint32_t message, uint32_t wParam,
                                             uint32_t lParam) const {
    const uint32_t request[3] = {message, wParam, lParam};
    int64_t answer = 0;
    // Each call opens a fresh connection bounded by answerLimit, and any failed exchange gives no
    // answer.
    const UnixSocketRequest connection(address_.socketPath, address_.answerLimit);
    if (!connection.exchange(request, sizeof request, &answer, sizeof answer)) {
        return std::nullopt;
    }
    return answer;
}

int32_t CVideoCapDriver::ask(uint32_t message, uint32_t wParam) const {
    const std::optional<int64_t> answer = send(message, wParam, 0);
    // Example: an answer of 4294967296 gives 0, as does no answer at all, so 0 cannot be told
    // apart from a driver that reports 0.
    if (!answer || *answer < std::numeric_limits<int32_t>::min() ||
        *answer > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(*answer);
}

int32_t CVideoCapDriver::width() const {
    return ask(kWidth, 0);
}

int32_t CVideoCapDriver::height() const {
    return ask(kHeight, 0);
}

int32_t CVideoCapDriver::setUserDraw(int32_t flag) const {
    return ask(kUserDraw, static_cast<uint32_t>(flag));
}

}  // namespace nerla
