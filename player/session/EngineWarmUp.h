// Starts the media framework (its plug-in registry) and loads the plug-ins
// nearly every film needs on a thread of its own as the program starts, so
// that runs while the toolkit and the windows are made; the engine's start
// and the first open then find it done or wait for the rest. Joined when it
// goes.
#pragma once

#include <system_error>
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
