// Starts the media framework's own start-up (its plug-in registry) on a
// thread of its own as the program starts, so it runs while the toolkit and
// the windows are made; the engine's start then finds it done or waits for
// the rest. Joined when it goes.
#pragma once

#include <thread>

class TEngineWarmUp {
  public:
    TEngineWarmUp();
    ~TEngineWarmUp();
    TEngineWarmUp(const TEngineWarmUp&) = delete;
    TEngineWarmUp& operator=(const TEngineWarmUp&) = delete;

  private:
    std::thread thread_;
};
