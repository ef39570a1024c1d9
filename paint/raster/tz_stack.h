#pragma once
// TZStack: the last-in first-out seed stack of the flood fills. Its nodes are allocated in
// blocks of 262,144, the first on the first push, and linked in one chain across every block,
// so a push is a pointer step except when the last node of the last block is taken. reset
// keeps the blocks, and so do the scratch words the fills keep their bit planes in: a stack
// owned by a scene only grows, and a fill allocates nothing once the stack is large enough.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

template <typename T> class TZStack {
public:
    struct Node {
        T point{};
        Node* below = nullptr;
        Node* above = nullptr;
    };

    static constexpr int kBlockSize = 262144;

    TZStack() = default;
    virtual ~TZStack() = default;
    TZStack(const TZStack&) = delete;
    TZStack& operator=(const TZStack&) = delete;

    // Links a fresh block after the current tail and answers its first node.
    Node* newOneBlock() {
        auto block = std::make_unique<Node[]>(static_cast<size_t>(blockSize));
        Node* first = block.get();
        for (int i = 0; i < blockSize; ++i) {
            first[i].below = i > 0 ? &first[i - 1] : tail;
            first[i].above = i + 1 < blockSize ? &first[i + 1] : nullptr;
        }
        if (tail) {
            tail->above = first;
        }
        tail = &first[blockSize - 1];
        blocks.push_back(std::move(block));
        return first;
    }

    void reset() { top = nullptr; }
    bool empty() const { return top == nullptr; }

    void push(const T& point) {
        if (!top) {
            if (!bottom) {
                bottom = newOneBlock();
            }
            top = bottom;
        } else if (top == tail) {
            top = newOneBlock();
        } else {
            top = top->above;
        }
        top->point = point;
    }

    // The stack must not be empty.
    T pop() {
        const T point = top->point;
        top = top->below;
        return point;
    }

    size_t blockCount() const { return blocks.size(); }

    // Working words of the fills that use this stack, kept across resets.
    std::vector<uint64_t>& scratchWords() { return scratch; }

private:
    Node* bottom = nullptr;
    Node* tail = nullptr;
    Node* top = nullptr;
    std::vector<std::unique_ptr<Node[]>> blocks;
    std::vector<uint64_t> scratch;
    int blockSize = kBlockSize;
};
