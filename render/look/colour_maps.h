// The tables behind the built-in gradients that are not a handful of stops.
#pragma once

#include <array>
#include <cstddef>

namespace render::colour_maps {

inline constexpr std::size_t kMapEntries = 256;

// Red, green, blue from 0 to 1.
using MapEntry = std::array<double, 3>;

extern const std::array<MapEntry, kMapEntries> kViridis;
extern const std::array<MapEntry, kMapEntries> kMagma;
extern const std::array<MapEntry, kMapEntries> kInferno;

}  // namespace render::colour_maps
