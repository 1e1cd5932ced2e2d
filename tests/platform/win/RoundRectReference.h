// CreateRoundRectRgn restated pixel by pixel, the reference the region tests and the region
// fuzz target compare with: a pixel is in when its centre lies inside the corner ellipse
// (doubled coordinates), or it is on a centre row or column. Wide enough for any 32-bit input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/win/WinTypes.h"

namespace WinTest {

struct TRoundRectReference {
    __extension__ typedef __int128 TInt128;

    TRoundRectReference(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int64_t W, int64_t H) {
        L = std::min(X1, X2);
        T = std::min(Y1, Y2);
        R = std::max(X1, X2) - 1;
        B = std::max(Y1, Y2) - 1;
        EW = std::min<int64_t>(std::abs(W), R - L);
        EH = std::min<int64_t>(std::abs(H), B - T);
    }
    bool Empty() const { return R <= L || B <= T; }
    Windows::TRect Extent() const {
        return Empty() ? Windows::TRect{} : Windows::TRect{int32_t(L), int32_t(T), int32_t(R), int32_t(B)};
    }

    bool Inside(int64_t X, int64_t Y) const {
        if (X < L || X >= R || Y < T || Y >= B) return false;
        const int64_t C = std::min(X - L, R - 1 - X), I = std::min(Y - T, B - 1 - Y);
        if (I == (B - T - 1) / 2 || C >= (R - L - 1) / 2) return true;
        const int64_t DX = EW - 1 - 2 * C, DY = EH - 1 - 2 * I;
        if (EW < 2 || EH < 2 || DX < 0 || DY <= 0) return true;
        return TInt128(DX) * DX * EH * EH <= TInt128(EW) * EW * (TInt128(EH) * EH - TInt128(DY) * DY);
    }
    // Columns cut off each side of row Y; Inside is monotone along a row, so bisect.
    int64_t Inset(int64_t Y) const {
        int64_t Lo = 0, Hi = (R - L - 1) / 2;  // Inside at Hi always
        while (Lo < Hi) {
            const int64_t Mid = Lo + (Hi - Lo) / 2;
            if (Inside(L + Mid, Y))
                Hi = Mid;
            else
                Lo = Mid + 1;
        }
        return Lo;
    }

    int64_t L, T, R, B, EW, EH;
};

}  // namespace WinTest
