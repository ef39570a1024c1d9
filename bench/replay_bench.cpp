// ReplayData: loading a 300,000-record replay file against a bare read of the same file into
// memory, and appending 100,000 pooled touch records against pushing the same 12-byte records
// onto a std::vector.
//
// The clean-up passes: a 300,000-record session loaded and run through the three passes,
// against the same load with one bare walk over the list (the peer), and against the plain
// passes of the tests (each search a walk of its own). Both kinds of passes must leave the same
// records and flags before anything is timed. The run ends with the ratios.

#include "bench/peer_run.h"
#include "coloring/saving/replay_clean_up.h"
#include "coloring/saving/replay_data.h"
#include "coloring/saving/replay_fields.h"
#include "coloring/tests/replay_clean_up_reference.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFileRecords = 300000;
constexpr int kSessionRecords = 300000;
constexpr int kAppendedTouches = 100000;

void fillTouch(unsigned char* touch, int i) {
    touch[0] = ReplayCmdTouchMovedNew;
    setBytesInt16Value(touch + 2, static_cast<int16_t>(i % 1000));
    setBytesInt16Value(touch + 4, static_cast<int16_t>(i % 777));
    setBytesInt32Value(touch + 8, i);
}

// A replay file written once by `fill` and removed when the program ends.
class TempReplayFile {
public:
    TempReplayFile(const char* name, void (*fill)(ReplayData&))
        : path("/tmp/" + std::string(name) + "." + std::to_string(::getpid()) + ".data") {
        ReplayData list;
        fill(list);
        if (!list.writeToFile(path, false)) {
            std::fprintf(stderr, "replay_bench: cannot write %s\n", path.c_str());
        }
    }
    ~TempReplayFile() { std::remove(path.c_str()); }
    TempReplayFile(const TempReplayFile&) = delete;
    TempReplayFile& operator=(const TempReplayFile&) = delete;
    const std::string path;
};

// A long session: the head, then strokes of touches with a tool state each.
void fillStrokes(ReplayData& list) {
    for (int i = 1; i < kFileRecords; ++i) {
        if (i % 100 == 1) {
            list.addNewCmd(list.getOneCurrentStatusNewCmd());
        } else {
            unsigned char* touch = list.getOneTouchNewCmd();
            fillTouch(touch, i);
            list.addNewCmd(touch);
        }
    }
}

const std::string& replayFile() {
    static const TempReplayFile file("replay_bench", fillStrokes);
    return file.path;
}

// A long session for the clean-up passes, in episodes of about a thousand records: forty
// strokes of a tool state and 17 touches, every fifth paused by a second finger and never
// resumed; five fills with their push undo and tool state; a burst of ten undos and six redos;
// a layer change undone; an area selection with a stroke and one more undo than the session has
// snapshots for (the plain pass 3 walks back to the start for it).
void fillSession(ReplayData& list) {
    auto add = [&](std::initializer_list<int> cmds) {
        for (int cmd : cmds) {
            replayref::addRecord(list, cmd);
        }
    };
    while (list.getCmdCount() < kSessionRecords) {
        for (int stroke = 0; stroke < 40; ++stroke) {
            add({57, 60});
            for (int move = 0; move < 15; ++move) {
                add({61});
                if (stroke % 5 == 4 && move == 7) {
                    add({7});
                }
            }
            add({62});
        }
        for (int fill = 0; fill < 5; ++fill) {
            add({12, 57, 13});
        }
        add({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10});
        add({27, 9});
        add({41, 44, 57, 60, 61, 62, 26, 42, 42, 42, 43});
    }
}

const std::string& sessionFile() {
    static const TempReplayFile file("replay_bench_session", fillSession);
    return file.path;
}

void cleanUp(ReplayData& list) {
    replayOpti1CancelTouch(list);
    replayOpti2UndoRedo(list, kReplayUndoRedoNewVersion);
    replayOpti3PushUndo(list);
}

void cleanUpPlain(ReplayData& list) {
    replayref::cancelTouch(list);
    replayref::undoRedo(list, kReplayUndoRedoNewVersion);
    replayref::pushUndo(list);
}

// The command and flag of every record left.
std::vector<std::pair<int, int>> leftOf(const ReplayData& list) {
    std::vector<std::pair<int, int>> left;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        left.emplace_back(node->cmd[0], node->flag);
    }
    return left;
}

bool passesAgree() {
    ReplayData ours;
    ReplayData plain;
    if (!ours.readFromFile(sessionFile()) || !plain.readFromFile(sessionFile())) {
        std::fprintf(stderr, "replay_bench: the session did not load\n");
        return false;
    }
    cleanUp(ours);
    cleanUpPlain(plain);
    if (leftOf(ours) != leftOf(plain)) {
        std::fprintf(stderr, "replay_bench: the passes leave different records or flags\n");
        return false;
    }
    std::printf("clean-up: %d of %d records left\n", ours.getCmdCount(), kSessionRecords);
    return true;
}

template <void (*Walk)(ReplayData&)> void loadAndWalk(benchmark::State& state) {
    const std::string& file = sessionFile();
    ReplayData list;
    for (auto _ : state) {
        if (!list.readFromFile(file)) {
            state.SkipWithError("the session did not load");
            break;
        }
        Walk(list);
        benchmark::DoNotOptimize(list.first());
    }
    state.SetItemsProcessed(state.iterations() * kSessionRecords);
}

void bareWalk(ReplayData& list) {
    unsigned sum = 0;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        sum += node->cmd[0];
    }
    benchmark::DoNotOptimize(sum);
}

void BM_ReplayCleanUpPasses(benchmark::State& state) {
    loadAndWalk<cleanUp>(state);
}
BENCHMARK(BM_ReplayCleanUpPasses)->Unit(benchmark::kMillisecond);

void BM_ReplayCleanUpPlainPasses(benchmark::State& state) {
    loadAndWalk<cleanUpPlain>(state);
}
BENCHMARK(BM_ReplayCleanUpPlainPasses)->Unit(benchmark::kMillisecond);

void BM_ReplayLoadAndBareWalk(benchmark::State& state) {
    loadAndWalk<bareWalk>(state);
}
BENCHMARK(BM_ReplayLoadAndBareWalk)->Unit(benchmark::kMillisecond);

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

void printRatios(benchpeer::BenchTimes& times) {
    const double passes = times["BM_ReplayCleanUpPasses"];
    const double plain = times["BM_ReplayCleanUpPlainPasses"];
    const double walk = times["BM_ReplayLoadAndBareWalk"];
    if (passes > 0 && plain > 0 && walk > 0) {
        std::printf("clean-up: load and passes / load and bare walk %.2f, plain / one-walk "
                    "passes %.1f\n",
                    passes / walk, plain / passes);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchpeer::RatioReporter reporter(printRatios);
    return benchpeer::runAfterCheck(argc, argv, passesAgree, reporter);
}
