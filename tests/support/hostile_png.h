// Icons built to cost: a small, valid picture carrying one ancillary chunk (a colour profile or
// compressed text) whose zlib payload inflates to many MiB of zeros from about 1 KB per MiB.
// Made with zlib in the test itself: a block of 1 MiB of zeros, flushed so that it stands
// alone, repeated, then an empty last block and the checksum of the whole.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/png.h"

namespace vx::test {

inline void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// A zlib stream of mebibytes MiB of zeros.
inline std::string zerosInflatingTo(std::uint32_t mebibytes) {
    constexpr std::uint32_t kMiB = 1u << 20;
    std::vector<unsigned char> zeros(kMiB), packed(kMiB);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    z.next_in = zeros.data();
    z.avail_in = kMiB;
    z.next_out = packed.data();
    z.avail_out = kMiB;
    deflate(&z, Z_FULL_FLUSH);
    std::string_view once(reinterpret_cast<const char*>(packed.data()), kMiB - z.avail_out);
    deflateEnd(&z);
    std::string stream(once.substr(0, 2));  // the zlib header
    for (std::uint32_t i = 0; i < mebibytes; ++i) stream.append(once.substr(2));
    stream += std::string("\x03\x00", 2);  // the last block, empty
    // Adler-32 of n zeros: its sum of sums is n mod 65521, its sum 1.
    auto sums = static_cast<std::uint32_t>((static_cast<std::uint64_t>(mebibytes) * kMiB) % 65521);
    appendBigEndian32(stream, sums << 16 | 1u);
    return stream;
}

// The ancillary chunk's data: its keyword or profile name, then the compressed payload.
inline std::string inflatingChunkData(std::string_view type, std::uint32_t mebibytes) {
    std::string head;
    if (type == "iCCP") head = std::string("icc\0\0", 5);                 // name, method
    else if (type == "zTXt") head = std::string("Comment\0\0", 9);        // keyword, method
    else head = std::string("Comment\0\1\0\0\0", 12);                     // iTXt: keyword, compressed, method, no language or translation
    return head + zerosInflatingTo(mebibytes);
}

// A 4x4 picture with that chunk after its header.
inline std::string pngWithInflatingChunk(std::string_view type, std::uint32_t mebibytes) {
    Texture picture{"t", 4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 90)};
    std::string png = encodePng(picture);
    std::string data = inflatingChunkData(type, mebibytes);
    std::string chunk;
    appendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.append(type);
    chunk += data;
    auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    appendBigEndian32(chunk, static_cast<std::uint32_t>(crc));
    constexpr std::size_t kAfterHeader = 8 + 25;  // signature, IHDR
    return png.insert(kAfterHeader, chunk);
}

}  // namespace vx::test
