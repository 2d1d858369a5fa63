// A large buffer of fresh memory for an array the engine fills: mapped on its own and, where
// the kernel allows it, in huge pages, so that filling hundreds of megabytes costs a few
// hundred page faults rather than a fault every 4 KiB.
#pragma once

#include <cstddef>
#include <utility>

namespace quivvel {

class PageBuffer {
  public:
    PageBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be mapped.
    explicit PageBuffer(std::size_t bytes);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept { *this = std::move(other); }
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    void* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace quivvel
