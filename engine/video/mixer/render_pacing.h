// The render engine's pacing: a render pass at most every 33 ms, and the
// timing figures of the passes that ran.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace nerla {

class RenderPacing {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kMinimumInterval{33};

    // Whether a pass may run at `now`: the first always, later ones once the
    // minimum interval has passed since the last.
    bool due(Clock::time_point now) const;
    // When the next pass may run; nullopt before the first.
    std::optional<Clock::time_point> nextDue() const;
    // Records a pass that ran at `now`.
    void rendered(Clock::time_point now);

    uint64_t frames() const { return frames_; }
    // Milliseconds between the last two passes, and their running average.
    double lastInterval() const { return lastInterval_; }
    double averageInterval() const { return averageInterval_; }
    // Passes per second x 100, from the average interval (0 before two passes).
    int32_t frameRate() const;

  private:
    std::optional<Clock::time_point> start_;
    std::optional<Clock::time_point> last_;
    double lastInterval_ = 0.0;
    double averageInterval_ = 0.0;
    uint64_t frames_ = 0;
};

}  // namespace nerla
