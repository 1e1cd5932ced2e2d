// Basic types, records and handles of the GDI/USER/kernel stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Windows {

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
constexpr DWORD INFINITE = 0xFFFFFFFF;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
using POINT = TPoint;

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};
using SIZE = TSize;

// A sum or difference of coordinates taken in 64 bits and saturated at the 32-bit range:
// coordinates come from outside (API arguments, form files) and may lie anywhere in it.
constexpr int32_t SaturatedCoord(int64_t V) {
    return V < INT32_MIN ? INT32_MIN : V > INT32_MAX ? INT32_MAX : int32_t(V);
}

// Half-open wherever it is filled or turned into a region.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return SaturatedCoord(int64_t(Right) - Left); }
    int32_t Height() const { return SaturatedCoord(int64_t(Bottom) - Top); }
    friend bool operator==(const TRect&, const TRect&) = default;
};
using RECT = TRect;
static_assert(sizeof(TRect) == 16);

inline TRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) { return TRect{L, T, R, B}; }
inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }

// Handles are opaque; a value is never reused, so a stale handle is simply unknown.
struct HGDIOBJ__;
struct HRGN__;
struct HDC__;
struct HBITMAP__;
struct HWND__;
struct HICON__;
using HGDIOBJ = HGDIOBJ__*;
using HRGN = HRGN__*;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HWND = HWND__*;
using HICON = HICON__*;
using HCURSOR = HICON;  // a cursor is an icon with a hot spot
using HANDLE = void*;

// ---- region data, laid out as the platform lays it out ----
struct RGNDATAHEADER {
    DWORD dwSize;    // 32
    DWORD iType;     // RDH_RECTANGLES
    DWORD nCount;    // number of rectangles
    DWORD nRgnSize;  // 16 * nCount
    TRect rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];  // nCount TRect records, y-x banded
    const TRect* Rects() const { return reinterpret_cast<const TRect*>(Buffer); }
};
static_assert(offsetof(RGNDATA, Buffer) == 32);

constexpr DWORD RDH_RECTANGLES = 1;

// ---- device-independent bitmaps ----
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

}  // namespace Windows
