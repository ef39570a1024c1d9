// The two random sources of TZUtilsRandom: randomInt's own minimal-standard generator, and rand()
// over the engine's seedable source.

#include "app/utils/tz_utils_random.h"

#include "app/utils/tz_utils_time.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

#include <atomic>

namespace {

constexpr uint32_t kModulus = 2147483647;
constexpr uint64_t kMultiplier = 16807;

// 0 means not seeded yet: the generator never reaches 0 from a seed in 1..kModulus - 1.
std::atomic<uint32_t> s_state{0};

uint32_t seedValue(int64_t seed) {
    const auto value = static_cast<uint32_t>(((seed % kModulus) + kModulus) % kModulus);
    return value == 0 ? 1 : value;
}

uint32_t step(uint32_t state) {
    return static_cast<uint32_t>(state * kMultiplier % kModulus);
}

} // namespace

void TZUtilsRandom::seedRandomInt(int64_t seed) {
    s_state.store(seedValue(seed));
}

uint32_t TZUtilsRandom::nextRandomIntRaw() {
    uint32_t state = s_state.load();
    if (state == 0) {
        // Concurrent first draws race to seed; only one seed is ever installed.
        const std::optional<uint32_t> fixed = eng::Random::seedOverride();
        const uint32_t seeded = seedValue(fixed ? *fixed : TZUtilsTime::getSystemSeconds());
        if (s_state.compare_exchange_strong(state, seeded)) {
            state = seeded;
        }
    }
    // One compare-and-swap per draw: each draw takes the next state exactly once.
    uint32_t next = step(state);
    while (!s_state.compare_exchange_weak(state, next)) {
        next = step(state);
    }
    return next;
}

int TZUtilsRandom::randomInt(int n) {
    if (n < 1) {
        eng::log("TZUtils::randomInt: %d is below 1, 0 given", n);
        return 0;
    }
    // Raw values 1..kModulus - 1 are kModulus - 1 equally likely outcomes; drawing again above
    // the largest multiple of n keeps every remainder equally likely. The one n above that
    // count (INT_MAX) takes two draws as one number of (kModulus - 1)^2 outcomes.
    constexpr uint64_t range = kModulus - 1;
    const auto count = static_cast<uint64_t>(n);
    const uint64_t outcomes = count <= range ? range : range * range;
    const uint64_t limit = outcomes - outcomes % count;
    while (true) {
        uint64_t value = nextRandomIntRaw() - 1;
        if (count > range) {
            value = value * range + (nextRandomIntRaw() - 1);
        }
        if (value < limit) {
            return static_cast<int>(value % count);
        }
    }
}

void TZUtilsRandom::randomize() {
    eng::Random& random = eng::Random::instance();
    random.seed(static_cast<uint32_t>(TZUtilsTime::getSystemSeconds()));
    if (random.applySeedOverride()) {
        seedRandomInt(*eng::Random::seedOverride());
    }
}

int TZUtilsRandom::rand() {
    return static_cast<int>(eng::Random::instance().nextU32() >> 1);
}
