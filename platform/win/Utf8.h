// UTF-8, the system code page: the one encoder every layer uses, and the one rule for bytes
// from outside that are to be text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Windows {

// Appends the code point's UTF-8 bytes; what is no code point (a surrogate, past U+10FFFF)
// becomes U+FFFD.
inline void AppendUtf8(std::string& Out, uint32_t C) {
    if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) C = 0xFFFD;
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence that P[0 .. N) starts with; when it starts with
// none, minus the length of its maximal subpart (the longest start of a well-formed sequence, at
// least one byte), which one U+FFFD replaces, as the Unicode standard recommends. N > 0.
inline int Utf8SequenceLength(const char* P, size_t N) {
    const auto L = uint8_t(P[0]);
    if (L < 0x80) return 1;
    int Follow = 0;
    uint8_t Lo = 0x80, Hi = 0xBF;  // the range of the byte after the lead; later ones take 80..BF
    if (L >= 0xC2 && L <= 0xDF) {
        Follow = 1;
    } else if (L >= 0xE0 && L <= 0xEF) {
        Follow = 2;
        if (L == 0xE0) Lo = 0xA0;  // no overlong forms
        if (L == 0xED) Hi = 0x9F;  // no surrogates
    } else if (L >= 0xF0 && L <= 0xF4) {
        Follow = 3;
        if (L == 0xF0) Lo = 0x90;
        if (L == 0xF4) Hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return -1;
    }
    for (int K = 1; K <= Follow; ++K) {
        if (size_t(K) >= N || uint8_t(P[K]) < Lo || uint8_t(P[K]) > Hi) return -K;
        Lo = 0x80;
        Hi = 0xBF;
    }
    return Follow + 1;
}

// Bytes from outside taken as text: they end at the first NUL, as a C string does (so text set
// from a C string and the same bytes pasted read alike), and each ill-formed part becomes U+FFFD.
inline std::string TextFromBytes(std::string_view Bytes) {
    const size_t End = std::min(Bytes.find('\0'), Bytes.size());
    std::string Out;
    Out.reserve(End);
    for (size_t I = 0; I < End;) {
        const int N = Utf8SequenceLength(Bytes.data() + I, End - I);
        if (N > 0)
            Out.append(Bytes.data() + I, size_t(N));
        else
            Out += "\xEF\xBF\xBD";
        I += size_t(N > 0 ? N : -N);
    }
    return Out;
}

}  // namespace Windows
