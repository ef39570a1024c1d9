#pragma once
// The process-wide random source. Everything that draws numbers for the engine or the app uses
// it, so a fixed seed (--seed N or ENGINE_SEED) makes two runs of one script draw alike.

#include <cstdint>
#include <optional>
#include <random>

namespace eng {

class Random {
public:
    static Random& instance();

    void seed(uint32_t value);
    // A seed fixed for the whole run. When set, code that reseeds from the time (the app's
    // randomize) must apply it after its own seeding: see applySeedOverride.
    static void setSeedOverride(std::optional<uint32_t> seed);
    static std::optional<uint32_t> seedOverride();
    // Reseeds with the override when one is set; returns whether it did.
    bool applySeedOverride();

    uint32_t nextU32();
    // Uniform in [0, 1).
    float nextFloat();
    // Uniform in [low, high], both included.
    int nextInt(int low, int high);

private:
    std::mt19937 m_engine{5489u};
};

} // namespace eng
