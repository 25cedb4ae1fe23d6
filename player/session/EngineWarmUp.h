// Starts the media framework (its plug-in registry) and loads the plug-ins
// nearly every film needs on a thread of its own as the program starts, so
// that runs while the toolkit and the windows are made; the engine's start
// and the first open then find it done or wait for the rest;
// `afterPlugins` runs on the same thread once they are loaded (the engine
// loads its decoders' library itself as it starts). Joined when it goes.
#pragma once

#include <functional>
#include <system_error>
#include <thread>

class TEngineWarmUp {
  public:
    explicit TEngineWarmUp(std::function<void()> afterPlugins = {});
    ~TEngineWarmUp();
    TEngineWarmUp(const TEngineWarmUp&) = delete;
    TEngineWarmUp& operator=(const TEngineWarmUp&) = delete;

  private:
    std::thread thread_;
};
