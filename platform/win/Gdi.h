// GDI stand-in: regions, device contexts, DIB sections, block copies, system colours.
//
// Sections: region calls · bitmap and DC calls · block transfer · DC state · system colours
// · stand-in settings and test hooks.
#pragma once

#include "platform/win/WinTypes.h"

namespace Windows {

// ---- regions ----
constexpr int ERROR = 0;  // also the failure value of the region calls
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

HRGN CreateRectRgn(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
HRGN CreateRectRgnIndirect(const TRect& R);
// Covers columns X1 … X2 − 2 and rows Y1 … Y2 − 2; corners cut by a W × H ellipse.
HRGN CreateRoundRectRgn(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t W, int32_t H);
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
// Buffer nil or Size 0: the bytes needed. Otherwise the bytes written, 0 when Size is too small.
DWORD GetRegionData(HRGN Rgn, DWORD Size, RGNDATA* Data);
// ERROR, the region unchanged, when an edge would move past the 32-bit range.
int OffsetRgn(HRGN Rgn, int32_t DX, int32_t DY);
int GetRgnBox(HRGN Rgn, TRect* Box);
BOOL PtInRegion(HRGN Rgn, int32_t X, int32_t Y);
BOOL RectInRegion(HRGN Rgn, const TRect* R);
BOOL EqualRgn(HRGN A, HRGN B);
BOOL SetRectRgn(HRGN Rgn, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

// Frees a region, bitmap, font, pen or brush. FALSE for an unknown handle, or a bitmap or font
// still selected into a DC; a stock object stays and gives TRUE.
BOOL DeleteObject(HGDIOBJ Obj);
inline BOOL DeleteObject(HRGN Obj) { return DeleteObject(reinterpret_cast<HGDIOBJ>(Obj)); }
inline BOOL DeleteObject(HBITMAP Obj) { return DeleteObject(reinterpret_cast<HGDIOBJ>(Obj)); }

// ---- bitmaps and device contexts ----
// Top-down when biHeight < 0; 32 bits per pixel only; rows contiguous; zero-filled.
HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section,
                         DWORD Offset);
HDC CreateCompatibleDC(HDC DC);
BOOL DeleteDC(HDC DC);
// What GetDeviceCaps answers: the screen's size in pixels and resolution in pixels per inch,
// the same for every DC (memory DCs stand in for the screen).
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// 0 for an index it does not know.
int GetDeviceCaps(HDC DC, int Index);
// The resolutions the stand-in takes from outside (QIV_DPI, X resources, form files).
constexpr int32_t MinPixelsPerInch = 24;
constexpr int32_t MaxPixelsPerInch = 1200;
// Returns the previously selected object of the same kind; 0 on failure.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Obj);
inline HGDIOBJ SelectObject(HDC DC, HBITMAP Obj) { return SelectObject(DC, reinterpret_cast<HGDIOBJ>(Obj)); }
int SelectClipRgn(HDC DC, HRGN Rgn);  // copies Rgn (device coordinates); nil removes the clip
int GetClipBox(HDC DC, TRect* R);     // logical coordinates

// ---- brushes and fills ----
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
HBRUSH CreateSolidBrush(COLORREF Color);
// A stock brush of that system colour; never freed.
HBRUSH GetSysColorBrush(int Index);
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
HGDIOBJ GetStockObject(int Index);
// Fills R (logical coordinates, clipped) with Brush; Brush may also be (COLOR_x + 1) as a
// handle value, naming that system colour. A null brush fills nothing.
int FillRect(HDC DC, const TRect* R, HBRUSH Brush);
inline BOOL DeleteObject(HBRUSH Obj) { return DeleteObject(reinterpret_cast<HGDIOBJ>(Obj)); }
inline HGDIOBJ SelectObject(HDC DC, HBRUSH Obj) { return SelectObject(DC, reinterpret_cast<HGDIOBJ>(Obj)); }

// ---- block transfer ----
constexpr DWORD SRCCOPY = 0x00CC0020;
BOOL BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
            DWORD Rop);
// Nearest-neighbour scaling; a negative width or height on one side only mirrors. SRCCOPY only.
BOOL StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
                int32_t WSrc, int32_t HSrc, DWORD Rop);
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
// The previous mode, 0 on failure. Every mode scales by nearest neighbour here.
int SetStretchBltMode(HDC DC, int Mode);
int GetStretchBltMode(HDC DC);
// Scaled as StretchBlt, the source pixels of colour Transparent left out (no mirroring).
BOOL TransparentBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
                    int32_t WSrc, int32_t HSrc, UINT Transparent);
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
struct BLENDFUNCTION {
    BYTE BlendOp;              // AC_SRC_OVER
    BYTE BlendFlags;           // 0
    BYTE SourceConstantAlpha;  // 255: the source's own alpha alone
    BYTE AlphaFormat;          // AC_SRC_ALPHA: the source has premultiplied alpha; 0: it is opaque
};
// Scaled as StretchBlt (no mirroring), the source over the destination; FALSE for another
// operation or flags.
BOOL AlphaBlend(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
                int32_t WSrc, int32_t HSrc, BLENDFUNCTION Blend);

// ---- pens, lines and shapes ----
// Logical coordinates, clipped; outlines with the selected pen, insides with the selected brush.
struct HPEN__;
using HPEN = HPEN__*;
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// A width of 0 or 1 draws one pixel wide; styled pens wider than that draw solid, as the
// platform's; the gaps of a styled pen take the background colour in OPAQUE mode.
HPEN CreatePen(int Style, int Width, COLORREF Color);
inline BOOL DeleteObject(HPEN Obj) { return DeleteObject(reinterpret_cast<HGDIOBJ>(Obj)); }
inline HGDIOBJ SelectObject(HDC DC, HPEN Obj) { return SelectObject(DC, reinterpret_cast<HGDIOBJ>(Obj)); }
BOOL MoveToEx(HDC DC, int32_t X, int32_t Y, TPoint* Old);
// From the current position to (X, Y), which becomes the current position and is not drawn.
BOOL LineTo(HDC DC, int32_t X, int32_t Y);
// The figures cover columns L … R − 1 and rows T … B − 1, the outline inside that; without a pen
// the inside reaches one pixel short of R and B, as on the platform.
BOOL Rectangle(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B);
BOOL Ellipse(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B);
// Corners cut by a W × H ellipse.
BOOL RoundRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B, int32_t W, int32_t H);
// Filled by the even-odd rule (the platform's ALTERNATE), outlined closed.
BOOL Polygon(HDC DC, const TPoint* Points, int Count);
// Segments as LineTo draws them: the last point is not drawn. Leaves the current position alone.
BOOL Polyline(HDC DC, const TPoint* Points, int Count);
// The colour set; CLR_INVALID (0xFFFFFFFF) when the pixel lies outside the clip or the DC.
COLORREF SetPixel(HDC DC, int32_t X, int32_t Y, COLORREF Color);
COLORREF GetPixel(HDC DC, int32_t X, int32_t Y);

// ---- DC state ----
int SaveDC(HDC DC);                      // the new save level, 0 on failure
BOOL RestoreDC(HDC DC, int SavedDC);     // a level, or negative: relative to the current one
BOOL GetViewportOrgEx(HDC DC, TPoint* Point);
BOOL SetViewportOrgEx(HDC DC, int32_t X, int32_t Y, TPoint* Old);
int IntersectClipRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B);  // logical coordinates
int ExcludeClipRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B);    // logical coordinates

// ---- system colours ----
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;

// The classic default scheme, 0x00BBGGRR; 0 (black) for an index it does not define.
COLORREF GetSysColor(int Index);

// ---- stand-in settings and test hooks (not part of the platform it stands in for) ----
// Largest pixel buffer CreateDIBSection hands out; default 1 GiB, or the byte count in the
// environment variable QIV_DIB_LIMIT when set.
void SetDIBSectionLimit(uint64_t Bytes);
uint64_t GetDIBSectionLimit();
// The bytes of a Width × Height buffer of 32-bit pixels; UINT64_MAX when that does not fit 64
// bits or a side is negative.
uint64_t PixelBufferBytes(int64_t Width, int64_t Height);
// Whether a pixel buffer of that size is within the limit (and the address space): what
// CreateDIBSection hands out, and the most a window's backing store or a capture takes.
bool WithinDIBSectionLimit(int64_t Width, int64_t Height);

namespace Testing {
enum class TGdiFault { CreateDIBSection, CreateCompatibleDC, SelectObject };
// The next call of that kind fails (returns 0) as if the platform had run out of resources:
// FailNth(…, 1) of FaultInjection.h, which covers every kind of resource; ClearFaults is its
// StopFailing().
void FailNext(TGdiFault Fault);
void ClearFaults();
// Live GDI objects (regions, bitmaps, DCs, ...), for leak checks in tests.
size_t LiveGdiObjects();
// The bytes of pixels that live bitmaps hold: a heap check subtracts what the sizes on screen need.
uint64_t LivePixelBytes();
}  // namespace Testing

}  // namespace Windows
