// GDI stand-in: fonts, text metrics, measuring and drawing text. Text is UTF-8 bytes;
// lengths are byte counts, and -1 means "up to the terminating zero" where the platform says so.
//
// Sections: font records · font calls · text state · measuring and drawing · stand-in
// extensions · test fonts.
#pragma once

#include <string>

#include "platform/win/Gdi.h"

namespace Windows {

struct HFONT__;
using HFONT = HFONT__*;

// ---- font records ----
constexpr int LF_FACESIZE = 32;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;

constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means a variable-pitch font, as on the platform.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

struct LOGFONT {
    LONG lfHeight;  // negative: character height (em size) in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
using LOGFONTA = LOGFONT;

struct TEXTMETRIC {
    LONG tmHeight;  // tmAscent + tmDescent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    char tmFirstChar;
    char tmLastChar;
    char tmDefaultChar;
    char tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using TEXTMETRICA = TEXTMETRIC;

// ---- font calls ----
// The face is matched by name; an unknown name falls back to the default sans face. With no
// usable font file on the machine it returns 0 and GetLastError() gives ERROR_NO_USABLE_FONT;
// the text calls fail the same way for a font that cannot be drawn (the stock font there).
HFONT CreateFontIndirect(const LOGFONT* Font);
inline HFONT CreateFontIndirectA(const LOGFONT* Font) { return CreateFontIndirect(Font); }
inline BOOL DeleteObject(HFONT Obj) { return DeleteObject(reinterpret_cast<HGDIOBJ>(Obj)); }
inline HGDIOBJ SelectObject(HDC DC, HFONT Obj) { return SelectObject(DC, reinterpret_cast<HGDIOBJ>(Obj)); }
// The font every DC starts with (the default sans face, character height 11).
HFONT GetStockFont();

// ---- text state ----
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

COLORREF SetTextColor(HDC DC, COLORREF Color);  // the previous colour; CLR_INVALID on failure
COLORREF GetTextColor(HDC DC);
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
int SetBkMode(HDC DC, int Mode);  // the previous mode; 0 on failure
int GetBkMode(HDC DC);
UINT SetTextAlign(HDC DC, UINT Align);  // the previous alignment; GDI_ERROR on failure
UINT GetTextAlign(HDC DC);
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ---- measuring and drawing ----
BOOL GetTextMetricsA(HDC DC, TEXTMETRIC* Metrics);
inline BOOL GetTextMetrics(HDC DC, TEXTMETRIC* Metrics) { return GetTextMetricsA(DC, Metrics); }
// Sum of the hinted integer advances, no kerning, for Latin, Greek and Cyrillic text; text in
// other scripts is shaped (HarfBuzz), reordered where it reads right to left, and drawn from
// fallback faces where the selected one lacks a character.
BOOL GetTextExtentPoint32A(HDC DC, const char* Text, int Length, TSize* Size);

constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_EDITCONTROL = 0x2000;  // breaks an overlong word; no partly visible last line
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_RTLREADING = 0x20000;  // the paragraph reads right to left
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
constexpr UINT DT_HIDEPREFIX = 0x100000;  // "&x" draws x without its underline
constexpr UINT DT_PREFIXONLY = 0x200000;  // only the underlines of "&x"

struct DRAWTEXTPARAMS {
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
};

// With DT_CALCRECT nothing is drawn: Left and Top are kept, Right and Bottom bound the text as
// it would be laid out (with an ellipsis: the whole text, not the shortened one; empty
// text: no width, one line high). DT_VCENTER and DT_BOTTOM apply to DT_SINGLELINE only.
// A line too wide for the rectangle ends in "..." with DT_END_ELLIPSIS or DT_WORD_ELLIPSIS, and
// with DT_PATH_ELLIPSIS keeps what follows its last '\' or '/', the "..." taking the middle.
// Returns the height of the text, 0 on failure.
int DrawTextExA(HDC DC, const char* Text, int Length, TRect* Rect, UINT Format, DRAWTEXTPARAMS* Params);
inline int DrawTextA(HDC DC, const char* Text, int Length, TRect* Rect, UINT Format) {
    return DrawTextExA(DC, Text, Length, Rect, Format, nullptr);
}
inline int DrawText(HDC DC, const char* Text, int Length, TRect* Rect, UINT Format) {
    return DrawTextExA(DC, Text, Length, Rect, Format, nullptr);
}

constexpr UINT ETO_OPAQUE = 0x2;
constexpr UINT ETO_CLIPPED = 0x4;
constexpr UINT ETO_RTLREADING = 0x80;  // the paragraph reads right to left

// Both honour SetTextAlign (TA_UPDATECP is accepted and ignored) and SetBkMode. Dx, when given,
// holds one advance per character (code point); the text is then drawn unshaped, in logical order.
BOOL TextOutA(HDC DC, int32_t X, int32_t Y, const char* Text, int Length);
BOOL ExtTextOutA(HDC DC, int32_t X, int32_t Y, UINT Options, const TRect* Rect, const char* Text, UINT Length,
                 const int* Dx);

// ---- stand-in extensions (not part of the platform it stands in for) ----
// Deletes Font at once, or, while DCs still have it selected, as soon as the last of them lets
// go of it; until then those DCs keep drawing with it, but it can no longer be selected. The
// platform lets a selected font be deleted and frees it later; DeleteObject here refuses, so
// an owner that cannot know where its font is selected (the class library's TFont) uses this.
// FALSE for an unknown handle; TRUE (and nothing happens) for the stock font.
BOOL DeleteFontDeferred(HFONT Font);

// ---- test fonts (not part of the platform it stands in for) ----
namespace Testing {
// Registers a face whose every character advances Advance pixels and whose cells are
// Ascent + Descent pixels high, whatever the requested size; it draws each character but the
// space as a filled box Advance − 1 wide and Ascent high standing on the baseline. For tests
// that need exact metrics independent of any font file. Registering a name again replaces it,
// for fonts created before as well.
void RegisterFixedFont(const std::string& FaceName, int Advance, int Ascent, int Descent);
// Empties the caches of shaped runs, laid-out lines, every face's glyphs and the fallback faces
// found (they load again on use), so that a test measuring the heap sees what the program holds,
// not how full a cache is; the locale's language for Han characters is read again.
void ForgetTextCaches();
}  // namespace Testing

}  // namespace Windows
