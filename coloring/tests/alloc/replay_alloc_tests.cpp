// ReplayData allocates no memory per record: appending pooled records takes only node and pool
// blocks, and loading a file takes one buffer and the node blocks. A test program of its own,
// as it replaces the global operator new to count every allocation.

#include "coloring/saving/replay_data.h"
#include "coloring/tests/replay_test_support.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> s_allocations{0};

void* counted(size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size) {
    return counted(size);
}
void* operator new[](size_t size) {
    return counted(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}

namespace {

// Allocations made by `work`.
template <typename Work> long allocationsOf(Work work) {
    const long before = s_allocations.load();
    work();
    return s_allocations.load() - before;
}

void appendTouches(ReplayData& list, int count) {
    for (int i = 0; i < count; ++i) {
        unsigned char* touch = list.getOneTouchNewCmd();
        touch[0] = ReplayCmdTouchMovedNew;
        setBytesInt16Value(touch + 2, static_cast<int16_t>(i));
        list.addNewCmd(touch);
    }
}

TEST(ReplayAllocations, AppendingPooledTouchesTakesOnlyBlocks) {
    ReplayData list;
    // Warm-up: the first blocks, then rewound for reuse as after a save.
    appendTouches(list, 100);
    list.clearCmd();
    const long count = allocationsOf([&] { appendTouches(list, 10000); });
    // Two node blocks and one more touch block (the first is reused), and the block lists'
    // growth: a handful, never one per record.
    EXPECT_LE(count, 8);
    EXPECT_GE(count, 2);
    EXPECT_EQ(list.getCmdCount(), 10001);
}

TEST(ReplayAllocations, LoadingAFileTakesOneBufferAndTheNodeBlocks) {
    hltest::TempDir dir;
    const std::string file = dir.file("large.data");
    const hltest::CommandResult made = replaytest::runFormat({"write-touches", file, "300000"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ReplayData list;
    // The configuration is read once per process; read it before counting.
    ReplayData::maxFileBytes();
    const long count = allocationsOf([&] { ASSERT_TRUE(list.readFromFile(file)); });
    const long nodeBlocks = (300000 + ReplayData::kNodesPerBlock - 1) / ReplayData::kNodesPerBlock;
    EXPECT_EQ(list.getCmdCount(), 300000);
    // One buffer, the node blocks, the block list's growth (about log2 of the blocks) and the
    // few small strings of the path and the configuration.
    EXPECT_GE(count, 1 + nodeBlocks);
    EXPECT_LE(count, 1 + nodeBlocks + 16);
}

} // namespace
