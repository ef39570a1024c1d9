/*
 * A single mt19937 engine supplies all the draws, while the optional override seed is kept apart
 * under its own mutex. Storing an override changes no sequence by itself; it takes effect when
 * applySeedOverride copies it into the engine.
 */
#include "engine/core/random.h"

#include <mutex>

namespace eng {

namespace {
std::mutex s_overrideMutex;
std::optional<uint32_t> s_override;
} // namespace

Random& Random::instance() {
    static Random random;
    return random;
}

void Random::seed(uint32_t value) {
    m_engine.seed(value);
}

void Random::setSeedOverride(std::optional<uint32_t> seed) {
    std::lock_guard<std::mutex> lock(s_overrideMutex);
    s_override = seed;
}

std::optional<uint32_t> Random::seedOverride() {
    std::lock_guard<std::mutex> lock(s_overrideMutex);
    return s_override;
}

bool Random::applySeedOverride() {
    std::optional<uint32_t> value = seedOverride();
    // Tests for presence, not value, so an override of 0 still reseeds.
    if (value) {
        seed(*value);
    }
    return value.has_value();
}

uint32_t Random::nextU32() {
    return static_cast<uint32_t>(m_engine());
}

float Random::nextFloat() {
    // 24 random bits give every float in [0, 1) on a uniform grid, never 1 itself.
    return (nextU32() >> 8) * (1.0f / 16777216.0f);
}

int Random::nextInt(int low, int high) {
    // An empty or reversed range returns low without drawing, so the sequence does not advance.
    if (high <= low) {
        return low;
    }
    std::uniform_int_distribution<int> distribution(low, high);
    return distribution(m_engine);
}

} // namespace eng
