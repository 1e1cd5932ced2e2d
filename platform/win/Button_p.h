// The native button class's drawing, shared with the class library's own buttons. Not installed.
#pragma once

#include <string>

#include "platform/win/Button.h"
#include "platform/win/GdiText.h"

namespace Windows::detail {

// A length of 96 DPI on the screen the DC draws for.
int32_t ScaledForDC(HDC DC, int32_t Value);
// How many pixels a one-pixel line or glyph pixel of 96 DPI takes there: the resolution over
// 96, whole, at least 1.
int32_t PixelScaleForDC(HDC DC);
// The caption (with its accelerator) in the DC's text colour and font, transparent; disabled,
// embossed in the 3-D colours instead.
void DrawButtonCaption(HDC DC, const std::string& Text, TRect R, UINT Format, bool Enabled);
// A group box: an etched frame from the middle of the caption's line down, the caption at the
// top left on Back.
void DrawGroupFrame(HDC DC, const std::string& Caption, const TRect& R, HBRUSH Back, bool Enabled);

}  // namespace Windows::detail
