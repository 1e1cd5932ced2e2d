// Shared fixtures of the TOrvixEdit tests: an edit that counts what it is asked to do, a form
// painting a plaid pattern with a font of exact metrics, pixel helpers and a plain reference
// of the layered frame paint.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bmputils/QIVBmpUtils.h"
#include "edit/OrvixEdit.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace Windows {
inline void PrintTo(const TRect& R, std::ostream* Os) {
    *Os << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}
inline void PrintTo(const TPoint& P, std::ostream* Os) { *Os << "(" << P.X << ", " << P.Y << ")"; }
}  // namespace Windows

namespace OrvixTest {

using namespace Vcl;
using OrvixEdit::TOrvixEdit;
using QIVBmpUtils::TArgb;
using Windows::TPoint;
using Windows::TRect;

// A face whose text metrics say tmHeight 13 (ascent 10, descent 3), every character 6 wide.
inline constexpr const char* FixedFace = "Orvix Fixed";
inline constexpr int32_t FixedAdvance = 6, FixedAscent = 10, FixedDescent = 3;

inline TArgb Argb(TColor C) { return QIVBmpUtils::ToArgb(C, 255); }

// Which corners of E are rounded.
inline void SetRounded(TOrvixEdit* E, bool TL, bool TR, bool BL, bool BR) {
    E->Corners()->SetTopLeft(TL);
    E->Corners()->SetTopRight(TR);
    E->Corners()->SetBottomLeft(BL);
    E->Corners()->SetBottomRight(BR);
}

// Where the client area (the text area) lies in the window.
inline TRect ClientInWindow(TWinControl* C) {
    TRect R;
    Windows::GetClientRectInWindow(C->Handle(), &R);
    return R;
}

// A region that goes when the test leaves its scope, however it leaves.
struct TRgn {
    Windows::HRGN H;
    explicit TRgn(Windows::HRGN AH = Windows::CreateRectRgn(0, 0, 0, 0)) : H(AH) {}
    ~TRgn() { Windows::DeleteObject(H); }
    TRgn(const TRgn&) = delete;
    TRgn& operator=(const TRgn&) = delete;
    operator Windows::HRGN() const { return H; }
};

// Counts the hooks and updates a TOrvixEdit runs; everything is passed on unchanged.
class TCountingEdit : public TOrvixEdit {
public:
    using TOrvixEdit::TOrvixEdit;
    struct TCounts {
        int WindowRgn = 0;    // doSetWindowRgn
        int Paints = 0;       // doDrawEdit
        int Invalidates = 0;  // Invalidate, Repaint's included
        int Repaints = 0;
        int Creates = 0;       // CreateWnd
        int Bounds = 0;        // SetBounds, which AdjustHeight ends in
        int FrameRounds = 0;   // WM_NCCALCSIZE: a window region applied, a frame change
        int LButtonDowns = 0;  // WM_LBUTTONDOWN
    } N;
    // What the last paint was handed.
    struct TPaintArgs {
        bool Reserved = false;  // any of the four reserved flags set
        bool IsFocused = false, IsDisabled = false, IsMouseOver = false;
        bool OnFrameCanvas = false;  // the canvas was FrameCanvas, bound to a DC
    } Last;
    void Reset() { N = TCounts{}; }

    void doSetWindowRgn() override {
        ++N.WindowRgn;
        TOrvixEdit::doSetWindowRgn();
    }
    void doDrawEdit(TCanvas* Canvas, bool Reserved1, bool IsFocused, bool Reserved3, bool IsDisabled, bool Reserved5,
                    bool Reserved6, bool IsMouseOver) override {
        ++N.Paints;
        Last = {Reserved1 || Reserved3 || Reserved5 || Reserved6, IsFocused, IsDisabled, IsMouseOver,
                Canvas == FrameCanvas() && Canvas->HandleAllocated()};
        TOrvixEdit::doDrawEdit(Canvas, Reserved1, IsFocused, Reserved3, IsDisabled, Reserved5, Reserved6, IsMouseOver);
    }
    void Invalidate() override {
        ++N.Invalidates;
        TOrvixEdit::Invalidate();
    }
    void Repaint() override {
        ++N.Repaints;
        TOrvixEdit::Repaint();
    }
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override {
        ++N.Bounds;
        TOrvixEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == Windows::WM_NCCALCSIZE) ++N.FrameRounds;
        if (Message.Msg == Windows::WM_LBUTTONDOWN) ++N.LButtonDowns;
        TOrvixEdit::WndProc(Message);
    }

protected:
    void CreateWnd() override {
        ++N.Creates;
        TOrvixEdit::CreateWnd();
    }
};

// The form's background: a plaid of 4-pixel bands every 8 pixels, so that a shifted or
// missing background shows at once. Form client coordinates.
inline TColor PlaidColour(int32_t X, int32_t Y) {
    if (((Y % 8) + 8) % 8 < 4) return TColor(0x0040B0E0);  // horizontal bands
    if (((X % 8) + 8) % 8 < 4) return TColor(0x00A05020);  // vertical bands
    return TColor(0x00F0F0F0);
}

// A shown 400 × 300 form at (100, 100) whose OnPaint draws the plaid over its client area and
// whose font is the fixed face, which the edits put on it take over.
class OrvixFixture : public VclTest::VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont(FixedFace, FixedAdvance, FixedAscent, FixedDescent);
        F.reset(new TForm(nullptr));
        F->SetName("Form");
        F->SetBounds(100, 100, 400, 300);
        F->Font()->SetName(FixedFace);
        PaintPlaid(F.get());
        F->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }

    // Has Form's OnPaint draw the plaid over its client area.
    static void PaintPlaid(TForm* Form) {
        Form->SetOnPaint([Form](TObject*) {
            TCanvas* C = Form->Canvas();
            const int32_t W = Form->ClientWidth(), H = Form->ClientHeight();
            C->Brush()->SetColor(PlaidColour(4, 4));
            C->FillRect({0, 0, W, H});
            C->Brush()->SetColor(PlaidColour(0, 4));
            for (int32_t X = 0; X < W; X += 8) C->FillRect({X, 0, X + 4, H});
            C->Brush()->SetColor(PlaidColour(0, 0));
            for (int32_t Y = 0; Y < H; Y += 8) C->FillRect({0, Y, W, Y + 4});
        });
    }

    // A named edit on the form with the given bounds; AutoSize off keeps the height given.
    TCountingEdit* AddEdit(TRect Bounds, bool AutoSize = false, const std::string& Name = "Edit") {
        auto* E = new TCountingEdit(F.get());
        E->SetName(Name);
        E->SetText("");  // the name became the text, as it does for a new control
        E->SetAutoSize(AutoSize);
        E->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
        E->SetParent(F.get());
        Application->ProcessMessages();
        E->Reset();
        return E;
    }
    TCountingEdit* AddEdit(bool AutoSize = false) { return AddEdit({20, 20, 141, 41}, AutoSize); }

    // The edit's pixel at window point (X, Y) in a capture of its form.
    TArgb At(const Windows::TScreenImage& Img, TControl* E, int32_t X, int32_t Y) const {
        TRect CR;
        Windows::GetClientRectInWindow(GetParentForm(E)->Handle(), &CR);
        return Img.At(CR.Left + E->Left() + X, CR.Top + E->Top() + Y);
    }
    Windows::TScreenImage Capture() const { return Windows::CaptureWindow(F->Handle()); }
    static TArgb Plaid(TControl* E, int32_t X, int32_t Y) { return Argb(PlaidColour(E->Left() + X, E->Top() + Y)); }
    static TPoint Screen(TControl* C, int32_t X, int32_t Y) {
        // Window coordinates of the edit to the screen: its client origin minus the client's offset.
        TRect CR;
        Windows::GetClientRectInWindow(static_cast<TWinControl*>(C)->Handle(), &CR);
        return C->ClientToScreen({X - CR.Left, Y - CR.Top});
    }

    std::unique_ptr<TForm> F;
};

// ---- the layered frame paint, written out plainly ----
// The pixel format's blend: each channel D·(256 − A) + S·A over 256, floored; always opaque.
inline TArgb Blend(TArgb D, TArgb S, uint32_t A) {
    TArgb R = 0xFF000000u;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const uint32_t Dc = (D >> Shift) & 0xFF, Sc = (S >> Shift) & 0xFF;
        R |= (((Dc * (256 - A) + Sc * A) >> 8) & 0xFF) << Shift;
    }
    return R;
}

struct TImage {
    int32_t W = 0, H = 0;
    std::vector<TArgb> Px;
    TImage(int32_t AW, int32_t AH) : W(AW), H(AH), Px(size_t(AW) * size_t(AH)) {}
    TArgb& operator()(int32_t X, int32_t Y) { return Px[size_t(Y) * size_t(W) + size_t(X)]; }
    TArgb operator()(int32_t X, int32_t Y) const { return Px[size_t(Y) * size_t(W) + size_t(X)]; }
    bool Inside(int64_t X, int64_t Y) const { return X >= 0 && Y >= 0 && X < W && Y < H; }
};

// One shape: its rectangles filled opaque, then, anti-aliased, its runs blended with the
// alpha table's row of their depth.
inline void Layer(TImage& Img, const QIVBmpUtils::TAARecords& L, TArgb C, bool AA) {
    for (const TRect& R : L.Rects)
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (int32_t X = R.Left; X < R.Right; ++X)
                if (Img.Inside(X, Y)) Img(X, Y) = C;
    if (!AA) return;
    for (const auto& P : L.Points) {
        if (P.Depth < 0) continue;
        const int32_t D = P.Depth > 5 ? 5 : P.Depth;
        const int32_t DX = P.Direction == QIVBmpUtils::adLeft ? -1 : P.Direction == QIVBmpUtils::adRight ? 1 : 0;
        const int32_t DY = P.Direction == QIVBmpUtils::adTop ? -1 : P.Direction == QIVBmpUtils::adBottom ? 1 : 0;
        for (int32_t I = 0; I <= D; ++I) {
            const int64_t X = int64_t(P.X) + I * DX, Y = int64_t(P.Y) + I * DY;
            if (Img.Inside(X, Y))
                Img(int32_t(X), int32_t(Y)) = Blend(Img(int32_t(X), int32_t(Y)), C, QIVBmpUtils::AlphaValues[D][I]);
        }
    }
}

// What a paint of E in state Triple must leave in its surface over the background Bg(X, Y):
// shadow, outer shape, face, in that order.
template <class TBackground>
TImage ExpectedFrame(const TOrvixEdit* E, const TOrvixEdit::TEditProperty* Triple, TBackground Bg) {
    TImage Img(E->Width(), E->Height());
    for (int32_t Y = 0; Y < Img.H; ++Y)
        for (int32_t X = 0; X < Img.W; ++X) Img(X, Y) = Bg(X, Y);
    const bool AA = E->AntialiasMode() == OrvixEdit::AMShape;
    if (E->ShadowSize() > 0) Layer(Img, *E->ShadowRecords(), Argb(Triple->Shadow()), AA);
    if (E->BorderSize() > 0) Layer(Img, *E->BorderRecords(), Argb(Triple->Border()), AA);
    Layer(Img, *E->FaceRecords(), Argb(Triple->Color()), AA);
    return Img;
}

}  // namespace OrvixTest
