#pragma once
// Bytes read in pieces: a file (FileSystem.h), or a string in memory, so the line format's rules
// can be checked without a disk.

#include "Failure.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `size` bytes; 0 means the end.
    virtual Result<size_t> Read(char* buffer, size_t size) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

    Result<size_t> Read(char* buffer, size_t size) override
    {
        const size_t n = std::min(size, bytes_.size());
        std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return n;
    }

private:
    std::string_view bytes_;
};
