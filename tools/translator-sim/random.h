// Random numbers whose sequence is the same on every build and platform for
// the same seed (the standard library's distributions are not): --seed makes
// a run repeatable byte for byte.
#pragma once

#include <cstdint>

namespace translator_sim {

struct Random {
    std::uint64_t state = 0;
};

// An independent sequence for each stream of one seed (a fault rule, a point).
Random MakeRandom(std::uint64_t seed, std::uint64_t stream);

std::uint64_t NextBits(Random& random);
// Uniform in [0, 1).
double NextUnit(Random& random);

// A seed for a run without --seed.
std::uint64_t FreshSeed();

}  // namespace translator_sim
