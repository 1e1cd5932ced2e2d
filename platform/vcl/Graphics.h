// Class-library stand-in: colours, canvases and graphics.
#pragma once

#include <cstdint>

#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

namespace Vcl {

using TColor = int32_t;  // red in the low byte; negative: a system colour by its low byte

// A drawing surface over a device context it only borrows.
class TCanvas : public TPersistent {
    VCL_CLASS(TCanvas)
public:
    TCanvas() = default;
    ~TCanvas() override = default;
    Windows::HDC Handle() const { return FHandle; }
    void SetHandle(Windows::HDC Value) { FHandle = Value; }
    bool HandleAllocated() const { return FHandle != nullptr; }

private:
    Windows::HDC FHandle = nullptr;
};

// An image that can draw itself onto a canvas.
class TGraphic : public TPersistent {
    VCL_CLASS(TGraphic)
public:
    ~TGraphic() override = default;

protected:
    virtual void Draw(TCanvas* ACanvas, const Windows::TRect& Rect) = 0;
};

}  // namespace Vcl
