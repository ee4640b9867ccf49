// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/TextBlocks.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void TextBlocks::NewBlock(qsizetype least) {
    // The blocks grow from 64 KB to just under 8 MB, so that a small file takes little memory and a
    // large one few blocks. The largest are backed by huge pages where the system has them: their first
    // touch then costs a fault for 2 MB instead of one for every 4 KB, which is much of what reading a
    // large base costs. Just under: a block mapped on its own is then on 2 MB boundaries.
    constexpr qsizetype largest = (8 * 1024 * 1024 - 128) / 2;
    blockSize_ = std::min(2 * blockSize_, largest);
    auto [header, data] = QTypedArrayData<char16_t>::allocate(std::max(least, blockSize_));
    if (!header)
        qBadAlloc();
    block_ = QStringPrivate(header, data, 0);
    used_ = data;
    end_ = data + header->allocatedCapacity();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (blockSize_ == largest) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
        ::madvise(reinterpret_cast<void*>(start), reinterpret_cast<std::uintptr_t>(end_) - start,
                  MADV_HUGEPAGE);
    }
#endif
}
