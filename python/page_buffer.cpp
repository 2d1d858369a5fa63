#include "page_buffer.h"

#include <sys/mman.h>

#include <new>

namespace quivvel {

PageBuffer::PageBuffer(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) {
        return;
    }
    data_ = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        throw std::bad_alloc();
    }
    // Only advice: without transparent huge pages the buffer works the same, only slower.
    madvise(data_, bytes, MADV_HUGEPAGE);
}

PageBuffer::~PageBuffer() {
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
}

}  // namespace quivvel
