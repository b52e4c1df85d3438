#pragma once

// Peak heap growth. Including this header replaces malloc and its kin for the whole program,
// which glibc supports: Qt, the decoders and every thread allocate through them (operator new
// too). Each counts the usable size of its block, so `live` is the heap in use and `peak` its
// highest level since last reset. Memory a library maps for itself would not be seen. Include it
// in one source file of a benchmark only.
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <malloc.h>
#include <unistd.h>

namespace heap {
inline std::atomic<qint64> live{0};
inline std::atomic<qint64> peak{0};

inline void added(void* block) {
    if (!block)
        return;
    const qint64 now = live += qint64(malloc_usable_size(block));
    qint64 high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

inline void removed(void* block) {
    if (block)
        live -= qint64(malloc_usable_size(block));
}
} // namespace heap

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    heap::added(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    heap::added(block);
    return block;
}

void* realloc(void* block, size_t size) {
    const qint64 before = block ? qint64(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0)
        heap::live -= before; // the old block is gone; a failed realloc keeps it
    heap::added(moved);
    return moved;
}

void free(void* block) {
    heap::removed(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    heap::added(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block && size != 0)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) {
    return memalign(size_t(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}
}
