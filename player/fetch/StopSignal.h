// SIGTERM, SIGINT and SIGHUP (the parent's death included) turned into a flag
// and a readable descriptor, so a transfer waiting in poll() stops at once.
#pragma once

namespace fetch {

class StopSignal {
  public:
    // Installs the handlers; false when the pipe cannot be made.
    static bool Install();
    static bool Raised();
    // Readable once a signal came.
    static int Fd();
};

}  // namespace fetch
