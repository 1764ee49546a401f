#pragma once
// A byte source that hands out at most `piece` bytes per read, so that line ends fall across
// reads; the line reader must cut the same lines whatever the pieces.

#include "ByteSource.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

class PieceSource final : public ByteSource {
public:
    PieceSource(std::string_view bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
    Result<size_t> Read(char* buffer, size_t size) override
    {
        const size_t n = std::min({size, piece_, bytes_.size()});
        std::copy_n(bytes_.data(), n, buffer);
        bytes_.remove_prefix(n);
        return n;
    }

private:
    std::string_view bytes_;
    size_t piece_;
};
