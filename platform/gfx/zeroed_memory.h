// Memory that comes zeroed from the system, for images and counters that start at zero (black
// and none): a large block is
// mapped straight from the kernel (on huge pages where the system gives them), so it is never
// written to be zeroed and each page is zeroed by the kernel where it is first touched, on
// the thread that touches it. A picture of 16000 × 16000 counters then takes 512 faults of
// 2 MiB instead of 262144 of 4 KiB, spread over the threads that count.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace gfx {

// `bytes` of zeroed memory; throws std::bad_alloc when there is none. Free with FreeZeroed
// and the same size.
void* AllocateZeroed(std::size_t bytes);
void FreeZeroed(void* memory, std::size_t bytes) noexcept;

// An allocator for containers of numbers that are made zero: their elements are left as the
// system gave them (zero) instead of being written zero again. Only a container that never
// shrinks and grows again within its capacity may use it, as its new elements would then
// keep old values: std::vector's constructor of a size and its copies are safe.
template <class T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() noexcept = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(AllocateZeroed(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeZeroed(p, n * sizeof(T)); }

    // Value-initialising an element the system zeroed leaves it as it is.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) noexcept { return true; }
};

}  // namespace gfx
