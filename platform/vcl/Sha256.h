// Class-library stand-in: SHA-256 (FIPS 180-4), for telling package files apart by their bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vcl {

class TSha256 {
public:
    using TDigest = std::array<uint8_t, 32>;

    void Update(const void* Data, size_t Size);
    // The digest of everything added; the object starts afresh after it.
    TDigest Final();

    static TDigest Of(const void* Data, size_t Size);
    static std::string Hex(const TDigest& D);  // 64 lower-case hex digits

private:
    void Block(const uint8_t* P);
    uint32_t FState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t FBuffer[64] = {};
    size_t FBuffered = 0;
    uint64_t FLength = 0;  // bytes added
};

}  // namespace Vcl
