// ReplayData: loading a 300,000-record replay file against a bare read of the same file into
// memory, and appending 100,000 pooled touch records against pushing the same 12-byte records
// onto a std::vector.

#include "coloring/saving/replay_data.h"
#include "coloring/saving/replay_fields.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFileRecords = 300000;
constexpr int kAppendedTouches = 100000;

void fillTouch(unsigned char* touch, int i) {
    touch[0] = ReplayCmdTouchMovedNew;
    setBytesInt16Value(touch + 2, static_cast<int16_t>(i % 1000));
    setBytesInt16Value(touch + 4, static_cast<int16_t>(i % 777));
    setBytesInt32Value(touch + 8, i);
}

// The replay file of a long session: the head, then strokes of touches with a tool state each.
// Removed when the program ends.
struct ReplayFile {
    ReplayFile() : path("/tmp/replay_bench." + std::to_string(::getpid()) + ".data") {
        ReplayData list;
        for (int i = 1; i < kFileRecords; ++i) {
            if (i % 100 == 1) {
                list.addNewCmd(list.getOneCurrentStatusNewCmd());
            } else {
                unsigned char* touch = list.getOneTouchNewCmd();
                fillTouch(touch, i);
                list.addNewCmd(touch);
            }
        }
        if (!list.writeToFile(path, false)) {
            std::fprintf(stderr, "replay_bench: cannot write %s\n", path.c_str());
        }
    }
    ~ReplayFile() { std::remove(path.c_str()); }
    const std::string path;
};

const std::string& replayFile() {
    static const ReplayFile file;
    return file.path;
}

void BM_ReplayReadFromFile(benchmark::State& state) {
    const std::string& file = replayFile();
    ReplayData list;
    for (auto _ : state) {
        if (!list.readFromFile(file)) {
            state.SkipWithError("the replay file did not load");
            break;
        }
        benchmark::DoNotOptimize(list.last());
    }
    state.SetItemsProcessed(state.iterations() * kFileRecords);
}
BENCHMARK(BM_ReplayReadFromFile)->Unit(benchmark::kMillisecond);

void BM_BareFileRead(benchmark::State& state) {
    const std::string& file = replayFile();
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) {
            state.SkipWithError("the replay file did not open");
            break;
        }
        std::fseek(in, 0, SEEK_END);
        const long size = std::ftell(in);
        std::fseek(in, 0, SEEK_SET);
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kFileRecords);
}
BENCHMARK(BM_BareFileRead)->Unit(benchmark::kMillisecond);

void BM_ReplayAppendPooledTouches(benchmark::State& state) {
    ReplayData list;
    for (auto _ : state) {
        for (int i = 0; i < kAppendedTouches; ++i) {
            unsigned char* touch = list.getOneTouchNewCmd();
            fillTouch(touch, i);
            list.addNewCmd(touch);
        }
        benchmark::DoNotOptimize(list.last());
        // As after a save: the pools are reused, the node blocks made again.
        list.clearCmd();
    }
    state.SetItemsProcessed(state.iterations() * kAppendedTouches);
}
BENCHMARK(BM_ReplayAppendPooledTouches)->Unit(benchmark::kMillisecond);

void BM_VectorPushTouches(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::array<unsigned char, 12>> touches;
        for (int i = 0; i < kAppendedTouches; ++i) {
            std::array<unsigned char, 12> touch{};
            fillTouch(touch.data(), i);
            touches.push_back(touch);
        }
        benchmark::DoNotOptimize(touches.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppendedTouches);
}
BENCHMARK(BM_VectorPushTouches)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
