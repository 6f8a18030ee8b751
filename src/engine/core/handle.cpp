#include "engine/core/handle.h"

#include <filesystem>
#include <vector>

#include <spdlog/spdlog.h>

namespace vx {
namespace {

struct Slot {
    Tracked* target = nullptr;
    std::uint32_t generation = 1;
};

// Index 0 is never handed out, so a default handle is always missing.
std::vector<Slot>& slots() {
    static std::vector<Slot> table(1);
    return table;
}
std::vector<std::uint32_t>& freeSlots() {
    static std::vector<std::uint32_t> list;
    return list;
}

}  // namespace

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

Tracked* Tracked::lookup(SlotRef ref) {
    auto& table = slots();
    if (ref.index == 0 || ref.index >= table.size()) return nullptr;
    const Slot& s = table[ref.index];
    return s.generation == ref.generation ? s.target : nullptr;
}

void logMissing(std::string_view what, const char* file, int line) {
    spdlog::warn("missing {}: skipped ({}:{})", what, std::filesystem::path(file).filename().string(), line);
}

}  // namespace vx
