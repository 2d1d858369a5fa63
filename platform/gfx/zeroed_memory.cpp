#include "gfx/zeroed_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace gfx {

namespace {

// Below this a block comes from the heap (calloc knows when its memory is already zero);
// from it on, from the kernel, aligned so that it can lie on huge pages.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

}  // namespace

void* AllocateZeroed(std::size_t bytes) {
    if (bytes < kMappedFrom) {
        void* memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return memory;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Only advice: where the system has no huge pages the block stays on small ones.
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

void FreeZeroed(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr) {
        return;
    }
    if (bytes < kMappedFrom) {
        std::free(memory);
    } else {
        munmap(memory, bytes);
    }
}

}  // namespace gfx
