#pragma once
// The random numbers of TZUtils. Two sources: randomInt's own minimal-standard generator, and
// rand(), the process's seedable source (eng::Random) that stands in for the C library's rand().

#include <cstdint>

class TZUtilsRandom {
public:
    // Seeds eng::Random from the clock's seconds, then applies its seed override (--seed N,
    // ENGINE_SEED) when one is set, to randomInt's generator as well, so a seeded run draws
    // alike from both after every randomize.
    static void randomize();
    // A 31-bit draw (0..kRandMax) from eng::Random; main thread, like eng::Random.
    static constexpr int kRandMax = 2147483647;
    static int rand();
    // Uniform in 0..n - 1 from the minimal-standard generator (x = x * 16807 mod 2147483647),
    // seeded on first use from the seed override when one is set, else from the clock's
    // seconds. Any thread; n below 1 gives 0 and a log line.
    static int randomInt(int n);
    // Seeds randomInt's generator (mod 2147483647, 0 becoming 1); tests repeat sequences so.
    static void seedRandomInt(int64_t seed);
    // The generator's next raw value, 1..2147483646 (randomInt maps these).
    static uint32_t nextRandomIntRaw();

protected:
    TZUtilsRandom() = delete;
};
