// Painting a control in steady state takes nothing from the heap: the frame, a whole WM_PAINT
// with its text, the repaint a mouse entering the control causes and the first paint after
// its shape grew, for the plain and the data-aware control, opaque and transparent. This
// program replaces the global allocation functions with counting ones, so it is its own
// executable.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "edit/OrvixDBEdit.h"
#include "tests/edit/OrvixEditTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define QIV_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QIV_SANITIZED_HEAP 1
#endif
#endif

// ---- counting allocation functions ----
namespace {

std::atomic<bool> Counting{false};
std::atomic<bool> Tracing{true};
std::atomic<long> Allocations{0};
thread_local bool InTrace = false;

// How many allocations a failure names; QIV_ALLOC_TRACE sets another number.
long TraceLimit() {
    static const long Limit = [] {
        const char* Env = std::getenv("QIV_ALLOC_TRACE");
        return Env && *Env ? std::atol(Env) : 8L;
    }();
    return Limit;
}

// Counts one allocation while counting is on and names its caller on stderr, so that a
// failure says where the allocation came from.
[[maybe_unused]] void Note() {
    if (!Counting.load(std::memory_order_relaxed) || InTrace) return;
    InTrace = true;
    if (Allocations.fetch_add(1) < TraceLimit() && Tracing) {
        void* Frames[24];
        const int N = backtrace(Frames, 24);
        static const char Head[] = "allocation while painting:\n";
        (void)!write(2, Head, sizeof Head - 1);
        backtrace_symbols_fd(Frames, N, 2);
    }
    InTrace = false;
}

}  // namespace

#ifndef QIV_SANITIZED_HEAP
void CountingHeapNote() { Note(); }
#include "tests/edit/CountingHeap.h"
#endif

namespace {

using namespace OrvixTest;
using namespace Vcl;

// Allocations made by Step, after Warm runs of it have filled every cache and pool.
long AllocationsOf(const std::function<void()>& Step, bool Trace = true, int Warm = 3, int Runs = 5) {
    for (int I = 0; I < Warm; ++I) Step();
    Tracing = Trace;
    Allocations = 0;
    Counting = true;
    for (int I = 0; I < Runs; ++I) Step();
    Counting = false;
    return Allocations.load();
}

class PaintAllocTest : public OrvixFixture {
protected:
    void SetUp() override {
#ifdef QIV_SANITIZED_HEAP
        GTEST_SKIP() << "the sanitizer owns the allocation functions here";
#endif
        OrvixFixture::SetUp();
        void* Frames[4];
        backtrace(Frames, 4);  // loads the unwinder now rather than inside a counted paint
    }

    // The plain or the data-aware control on the form, with text, opaque or transparent.
    TWinControl* AddControl(bool DataAware, bool Transparent) {
        if (!DataAware) {
            TCountingEdit* E = AddEdit({20, 20, 181, 41});
            E->SetText("Fruit and vegetables");
            E->SetTransparent(Transparent);
            Application->ProcessMessages();
            return E;
        }
        auto* E = new OrvixDBEdit::TOrvixDBEdit(F.get());
        E->SetName("DBEdit");
        E->SetAutoSize(false);
        E->SetBounds(20, 20, 161, 21);
        E->SetParent(F.get());
        E->SetText("Fruit and vegetables");
        E->SetTransparent(Transparent);
        Application->ProcessMessages();
        return E;
    }
};

// The drawing a paint is made of, on a DC of its own: DC objects and their saved states, a
// brush per fill, a line of text and the control's frame copied from its surface.
TEST_F(PaintAllocTest, DrawingAPaintTakesNothingFromTheHeap) {
    for (const bool DataAware : {false, true})
        for (const bool Transparent : {false, true}) {
            SCOPED_TRACE(std::string(DataAware ? "TOrvixDBEdit" : "TOrvixEdit") +
                         (Transparent ? ", transparent" : ", opaque"));
            TWinControl* E = AddControl(DataAware, Transparent);
            QIVBmpUtils::TQIVBitmap* Frame = DataAware ? static_cast<OrvixDBEdit::TOrvixDBEdit*>(E)->FrameBitmap()
                                                       : static_cast<OrvixEdit::TOrvixEdit*>(E)->FrameBitmap();
            const Windows::HFONT Font = DataAware ? static_cast<OrvixDBEdit::TOrvixDBEdit*>(E)->Font()->Handle()
                                                  : static_cast<OrvixEdit::TOrvixEdit*>(E)->Font()->Handle();
            Windows::BITMAPINFO Info{};
            Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
            Info.bmiHeader.biWidth = E->Width();
            Info.bmiHeader.biHeight = -E->Height();
            Info.bmiHeader.biPlanes = 1;
            Info.bmiHeader.biBitCount = 32;
            void* Bits = nullptr;
            const Windows::HBITMAP Target = Windows::CreateDIBSection(nullptr, &Info, Windows::DIB_RGB_COLORS, &Bits, nullptr, 0);
            ASSERT_NE(Target, nullptr);
            const std::string Text = "Fruit and vegetables, caf\xC3\xA9";
            EXPECT_EQ(AllocationsOf([&] {
                          const Windows::HDC DC = Windows::CreateCompatibleDC(nullptr);
                          const Windows::HGDIOBJ Old = Windows::SelectObject(DC, Target);
                          const int Saved = Windows::SaveDC(DC);
                          Windows::SaveDC(DC);
                          Windows::SelectObject(DC, Font);
                          Windows::IntersectClipRect(DC, 1, 1, E->Width() - 1, E->Height() - 1);
                          const Windows::HBRUSH Brush = Windows::CreateSolidBrush(0x00336699);
                          const TRect All{0, 0, E->Width(), E->Height()};
                          Windows::FillRect(DC, &All, Brush);
                          Windows::DeleteObject(Brush);
                          Windows::SetBkMode(DC, Windows::TRANSPARENT);
                          Windows::ExtTextOutA(DC, 3, 3, 0, nullptr, Text.data(), Windows::UINT(Text.size()), nullptr);
                          Windows::RestoreDC(DC, Saved);
                          Frame->DrawTo(DC, 0, 0);
                          Windows::SelectObject(DC, Old);
                          Windows::DeleteDC(DC);
                      }),
                      0);
            Windows::DeleteObject(Target);
            delete E;
            Application->ProcessMessages();
        }
}

// Whole repaints through the window manager: Repaint, WM_PAINT through UpdateWindow, and the
// mouse entering and leaving; the update regions, visible regions, hit tests and the paint
// list included.
TEST_F(PaintAllocTest, RepaintsTakeNothingFromTheHeap) {
    for (const bool DataAware : {false, true})
        for (const bool Transparent : {false, true}) {
            SCOPED_TRACE(std::string(DataAware ? "TOrvixDBEdit" : "TOrvixEdit") +
                         (Transparent ? ", transparent" : ", opaque"));
            TWinControl* E = AddControl(DataAware, Transparent);
            const TPoint Inside = Screen(E, 60, 10), Away = Screen(E, 60, 150);
            EXPECT_EQ(AllocationsOf([&] { E->Repaint(); }), 0) << "Repaint";
            EXPECT_EQ(AllocationsOf([&] {
                          E->Invalidate();
                          Windows::UpdateWindow(E->Handle());
                      }),
                      0)
                << "WM_PAINT through UpdateWindow";
            // Each step enters the control, paints, leaves and paints again.
            EXPECT_EQ(AllocationsOf([&] {
                          Windows::Testing::MoveMouse(Inside.X, Inside.Y);
                          Application->ProcessMessages();
                          Windows::Testing::MoveMouse(Away.X, Away.Y);
                          Application->ProcessMessages();
                      }),
                      0)
                << "mouse enter and leave";
            delete E;
            Application->ProcessMessages();
        }
}

// Calls Fn with E as the control it is: the two share a template, not a base with the setters.
template <class F>
void WithControl(TWinControl* E, F Fn) {
    if (auto* D = dynamic_cast<OrvixDBEdit::TOrvixDBEdit*>(E))
        Fn(D);
    else
        Fn(static_cast<OrvixEdit::TOrvixEdit*>(E));
}

// Window point (X, Y) of Wnd in black on the screen.
void ClearWindowPixel(Windows::HWND Wnd, int32_t X, int32_t Y) {
    const Windows::HDC DC = Windows::GetWindowDC(Wnd);
    const Windows::HBRUSH Black = Windows::CreateSolidBrush(0);
    const TRect Pixel{X, Y, X + 1, Y + 1};
    Windows::FillRect(DC, &Pixel, Black);
    Windows::DeleteObject(Black);
    Windows::ReleaseDC(Wnd, DC);
}

// The first paint after the shape grows: a larger size, then deeper rounding, a wider border
// and a wider shadow, each making more fill rectangles, edge runs or window-region rectangles
// than the paints before. What a paint needs is sized where the geometry is rebuilt.
TEST_F(PaintAllocTest, TheFirstPaintAfterTheShapeGrowsTakesNothingFromTheHeap) {
    struct TGrowth {
        const char* What;
        std::function<void(TWinControl*)> Apply;
    };
    const TGrowth Steps[] = {
        {"a larger size", [](TWinControl* E) { E->SetBounds(20, 20, 241, 31); }},
        {"a much larger size", [](TWinControl* E) { E->SetBounds(10, 10, 361, 121); }},
        {"CornerRound 40", [](TWinControl* E) { WithControl(E, [](auto* C) { C->SetCornerRound(40); }); }},
        {"BorderSize 6", [](TWinControl* E) { WithControl(E, [](auto* C) { C->SetBorderSize(6); }); }},
        {"ShadowSize 8", [](TWinControl* E) { WithControl(E, [](auto* C) { C->SetShadowSize(8); }); }},
        {"CornerRound 100", [](TWinControl* E) { WithControl(E, [](auto* C) { C->SetCornerRound(100); }); }},
    };
    // A control whose surface was never handed out paints its frame straight into the window.
    for (const bool Direct : {false, true})
        for (const bool DataAware : {false, true})
            for (const bool Transparent : {false, true}) {
                const std::string Control = std::string(DataAware ? "TOrvixDBEdit" : "TOrvixEdit") +
                                            (Transparent ? ", transparent" : ", opaque") +
                                            (Direct ? ", straight into the window" : ", composed in the surface");
                TWinControl* E = AddControl(DataAware, Transparent);
                E->Repaint();
                for (const TGrowth& G : Steps) {
                    SCOPED_TRACE(Control + ", after " + G.What);
                    G.Apply(E);
                    E->Invalidate();
                    WithControl(E, [&](auto* C) {
                        // A pixel of the face, cleared where the frame goes: the paint counted
                        // must put the face back.
                        const int32_t X = C->Width() / 2, Y = C->Height() / 2;
                        if (Direct)
                            ClearWindowPixel(C->Handle(), X, Y);
                        else
                            C->FrameBitmap()->setPixel(X, Y, 0);
                        EXPECT_EQ(AllocationsOf([&] { Windows::UpdateWindow(C->Handle()); }, true, 0, 1), 0);
                        const TArgb Face = QIVBmpUtils::ToArgb(C->CurrentState()->Color(), 255);
                        EXPECT_EQ(Direct ? At(Capture(), C, X, Y) : C->FrameBitmap()->getPixel(X, Y), Face)
                            << "the window was painted";
                    });
                }
                delete E;
                Application->ProcessMessages();
            }
}

// The counter sees what it must: a paint that does allocate is counted.
TEST_F(PaintAllocTest, TheCounterSeesAllocations) {
    EXPECT_EQ(AllocationsOf([] {
                  int* volatile P = new int(1);
                  delete P;
              }, false),
              5);
    EXPECT_EQ(AllocationsOf([] {
                  void* volatile P = malloc(16);
                  free(P);
              }, false),
              5);
}

}  // namespace
