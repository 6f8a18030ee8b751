// The console's command reader: any bytes as a script. Each input is a fresh game; its frames are
// bounded (a script may ask for 100 hours), and the only outcomes are the exit statuses.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/console/console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vx::app::ConsoleRun session({});
    session.limitFrames(2000);
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    int status = session.run(script, out, err);
    if (status < 0 || status > 2) std::abort();
    return 0;
}
