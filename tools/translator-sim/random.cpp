#include "random.h"

#include <chrono>
#include <random>

namespace translator_sim {
namespace {

// splitmix64: every state gives a well-mixed output, so consecutive seeds
// and streams are as unrelated as any two.
std::uint64_t Mix(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;

}  // namespace

Random MakeRandom(std::uint64_t seed, std::uint64_t stream) { return Random{Mix(seed) ^ Mix(Mix(stream + golden))}; }

std::uint64_t NextBits(Random& random) {
    random.state += golden;
    return Mix(random.state);
}

double NextUnit(Random& random) {
    constexpr double scale = 1.0 / 9007199254740992.0;  // 2^-53
    return static_cast<double>(NextBits(random) >> 11) * scale;
}

std::uint64_t FreshSeed() {
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ now);
}

}  // namespace translator_sim
