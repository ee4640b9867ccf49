// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "linkbase/CLink.h"

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The entries that the reader makes, kept side by side in shared blocks of memory, as their texts are
// (TextBlocks): the largest blocks are backed by huge pages where the system has them, so that the
// entries of a large base cost a fault for every 2 MB instead of one for every 4 KB, and the system
// gives their memory back at the end of the process in a small part of the time. An entry is a
// std::shared_ptr like any other; its memory goes back to its block with its last share, and a block
// goes with the last of its entries and its maker. One maker serves one thread; the entries may end on
// any of them.
class EntryBlocks {
public:
    EntryBlocks() = default;
    ~EntryBlocks();
    EntryBlocks(const EntryBlocks&) = delete;
    EntryBlocks& operator=(const EntryBlocks&) = delete;

    std::shared_ptr<CLink> Make();

private:
    struct Block {
        // The entries that live in it, and one more while its maker fills it.
        std::atomic<std::size_t> holders{1};
        std::byte* used;
        std::byte* end;
    };

    // What std::allocate_shared takes the memory of an entry and its counts from: the block of its
    // maker, which has room for it.
    template <typename T> struct Allocator {
        using value_type = T;
        explicit Allocator(Block* from)
            : block(from) {}
        // Implicit, as the library's rebinding of it to the type that holds the counts needs.
        template <typename U>
        Allocator(const Allocator<U>& other)
            : block(other.block) {}
        T* allocate(std::size_t count);
        void deallocate(T*, std::size_t) { Release(block); }
        template <typename U> bool operator==(const Allocator<U>& other) const {
            return block == other.block;
        }

        Block* block;
    };

    static void Release(Block* block);
    // A block in which the next entry fits.
    Block* Current();

    Block* block_ = nullptr;
    std::size_t blockSize_ = 32 * 1024; // in bytes; the next block is twice as large
};

template <typename T> T* EntryBlocks::Allocator<T>::allocate(std::size_t count) {
    auto* const start = reinterpret_cast<std::byte*>(
        (reinterpret_cast<std::uintptr_t>(block->used) + alignof(T) - 1) & ~std::uintptr_t(alignof(T) - 1));
    Q_ASSERT(start + count * sizeof(T) <= block->end);
    block->used = start + count * sizeof(T);
    block->holders.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<T*>(start);
}
