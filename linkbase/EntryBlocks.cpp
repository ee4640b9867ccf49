// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/EntryBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// Room for an entry with its counts and its allocator, whatever the library lays them out as.
constexpr std::size_t EntryRoom = sizeof(CLink) + 64;
// The largest blocks are 8 MB, on 2 MB boundaries: huge pages then back all of them.
constexpr std::size_t LargestBlock = 8 * 1024 * 1024;
constexpr std::size_t HugePage = 2 * 1024 * 1024;
} // namespace

EntryBlocks::~EntryBlocks() {
    if (!block_)
        return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A huge page is taken whole at its first touch: what no entry will take of the last block goes
    // back to the system.
    if (blockSize_ == LargestBlock) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t first =
            (reinterpret_cast<std::uintptr_t>(block_->used) + page - 1) & ~(page - 1);
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(block_->end) & ~(page - 1);
        if (first < last)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
#endif
    Release(block_);
}

std::shared_ptr<CLink> EntryBlocks::Make() {
    return std::allocate_shared<CLink>(Allocator<CLink>(Current()));
}

void EntryBlocks::Release(Block* block) {
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    block->~Block();
    std::free(block);
}

EntryBlocks::Block* EntryBlocks::Current() {
    if (block_ && block_->end - block_->used >= static_cast<std::ptrdiff_t>(EntryRoom))
        return block_;
    if (block_)
        Release(block_);
    // The blocks grow from 64 KB to 8 MB, so that a small file takes little memory and a large one
    // few blocks.
    blockSize_ = std::min(2 * blockSize_, LargestBlock);
    const std::size_t alignment = blockSize_ == LargestBlock ? HugePage : alignof(std::max_align_t);
    void* memory = std::aligned_alloc(alignment, blockSize_);
    if (!memory)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (blockSize_ == LargestBlock)
        ::madvise(memory, blockSize_, MADV_HUGEPAGE);
#endif
    auto* bytes = static_cast<std::byte*>(memory);
    block_ = new (memory) Block{{1}, bytes + sizeof(Block), bytes + blockSize_};
    return block_;
}
