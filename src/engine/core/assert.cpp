#include "engine/core/assert.h"

#include <cstdlib>

#include <spdlog/spdlog.h>

namespace vx::detail {

void assertFailed(std::string_view condition, std::string_view message, const char* file, int line) {
    spdlog::error("{}:{}: {} ({})", file, line, message, condition);
#ifndef NDEBUG
    spdlog::default_logger()->flush();
    std::abort();
#endif
}

}  // namespace vx::detail
