#pragma once
// Fresh memory for a large buffer costs a page fault for every 4 KiB the first time it is written
// (about 0.7 ms per MiB on Linux), more than the copy into it. Asking for transparent huge pages
// over a buffer not yet written makes that one fault per 2 MiB. It is advice only: where the
// system keeps no such pages (or never on other systems) nothing changes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// A cache line's length. The system copies into memory (a read) fastest where the copy starts a
// cache line: on some processors three times as fast as 16 bytes past one, which is where a
// large allocation begins.
inline constexpr std::size_t kCacheLine = 64;

// How many bytes lie from `data` to the start of the next cache line (0 at the start of one).
inline std::size_t CacheLineGap(const char* data)
{
    return (kCacheLine - reinterpret_cast<std::uintptr_t>(data) % kCacheLine) % kCacheLine;
}

// Buffers smaller than this are left as they are: a huge page would only waste memory there.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{4} << 20;

#if defined(__linux__)
// Gives `advice` for the whole pages within [data, data + size) when the buffer is large, in calls
// of `step` bytes at most.
inline void AdviseWholePages(char* data, std::size_t size, int advice, std::size_t step = ~std::size_t{0})
{
    if (size < kLargeBufferBytes)
        return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    for (std::uintptr_t at = begin; at < end;) {
        const std::uintptr_t length = std::min<std::uintptr_t>(step, end - at);
        ::madvise(reinterpret_cast<void*>(at), length, advice);
        at += length;
    }
}
#endif

// Advises huge pages for the whole pages within [data, data + size) when the buffer is large.
// Call it before the buffer's first write.
inline void AdviseLargeBuffer(char* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    AdviseWholePages(data, size, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Faults in the whole pages within [data, data + size) now, when the buffer is large: what is
// written next finds them mapped. Where the system cannot, nothing happens. One call per 2 MiB:
// each holds the process's map locked for reading, and a thread that maps memory meanwhile (the
// window module's load) waits for one call rather than for the whole buffer.
inline void PrefaultLargeBuffer(char* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    AdviseWholePages(data, size, MADV_POPULATE_WRITE, std::size_t{2} << 20);
#else
    (void)data;
    (void)size;
#endif
}
