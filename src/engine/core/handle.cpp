#include "engine/core/handle.h"

#include <filesystem>
#include <vector>

#include <spdlog/spdlog.h>

namespace vx {

std::vector<std::uint32_t>& Tracked::freeSlots() {
    static std::vector<std::uint32_t> list;
    return list;
}

Tracked::Tracked() {
    auto& table = slots();
    auto& free = freeSlots();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(table.size());
        table.emplace_back();
    }
    table[index].target = this;
    slot_ = {index, table[index].generation};
}

Tracked::~Tracked() {
    Slot& s = slots()[slot_.index];
    s.target = nullptr;
    ++s.generation;
    freeSlots().push_back(slot_.index);
}

void logMissing(std::string_view what, const char* file, int line) {
    spdlog::warn("missing {}: skipped ({}:{})", what, std::filesystem::path(file).filename().string(), line);
}

}  // namespace vx
