// A small number for each type the scene looks things up by (component kinds, services), given
// out on first use. Lookups compare these numbers rather than calling typeid or dynamic_cast,
// which compare type names and cost far more, in the frame's hottest loops.
#pragma once

#include <cstdint>

namespace vx {

using TypeId = std::uint32_t;

inline TypeId nextTypeId() {
    static TypeId next = 1;
    return next++;
}

template <class T>
TypeId typeIdOf() {
    static const TypeId id = nextTypeId();
    return id;
}

}  // namespace vx
