// A top-down 32-bit DIB selected into its own memory DC: what the GDI tests draw into and copy
// from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/win/Gdi.h"

namespace WinTest {

struct TTestDib {
    TTestDib(int32_t AW, int32_t AH) : W(AW), H(AH) {
        Windows::BITMAPINFO I{};
        I.bmiHeader.biSize = sizeof(Windows::BITMAPINFOHEADER);
        I.bmiHeader.biWidth = W;
        I.bmiHeader.biHeight = -H;
        I.bmiHeader.biPlanes = 1;
        I.bmiHeader.biBitCount = 32;
        void* P = nullptr;
        Bmp = Windows::CreateDIBSection(nullptr, &I, Windows::DIB_RGB_COLORS, &P, nullptr, 0);
        Bits = static_cast<uint32_t*>(P);
        DC = Windows::CreateCompatibleDC(nullptr);
        Windows::SelectObject(DC, Bmp);
    }
    ~TTestDib() {
        Windows::DeleteDC(DC);
        Windows::DeleteObject(Bmp);
    }
    TTestDib(const TTestDib&) = delete;
    TTestDib& operator=(const TTestDib&) = delete;

    uint32_t At(int32_t X, int32_t Y) const { return Bits[size_t(Y) * W + X]; }
    void Fill(uint32_t V) { std::fill(Bits, Bits + size_t(W) * H, V); }
    std::vector<uint32_t> Pixels() const { return {Bits, Bits + size_t(W) * H}; }

    int32_t W, H;
    uint32_t* Bits = nullptr;
    Windows::HBITMAP Bmp = nullptr;
    Windows::HDC DC = nullptr;
};

}  // namespace WinTest
