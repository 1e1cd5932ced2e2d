// One self-drawn edit control painted end to end through the window system, against cairo
// drawing the same frame (shadow, border ring, face with rounded, anti-aliased corners).
//
// Sections: the control on a form · the cairo peer · main.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"

namespace {

struct TSize {
    int32_t W, H;
};
constexpr TSize Sizes[] = {{121, 21}, {400, 40}};

// ---- the control on a form ----
struct TScene {
    std::unique_ptr<Vcl::TForm> Form;
    OrvixEdit::TOrvixEdit* Edit = nullptr;

    TScene(TSize S, bool Transparent) : Form(new Vcl::TForm(nullptr)) {
        Form->SetBounds(0, 0, S.W + 40, S.H + 60);
        Edit = new OrvixEdit::TOrvixEdit(Form.get());
        Edit->SetAutoSize(false);
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, S.W, S.H);
        Edit->SetText("The quick brown fox jumps over the lazy dog");
        Edit->SetTransparent(Transparent);
        Form->Show();
        Vcl::Application->ProcessMessages();
    }
};

// Repaint: WM_PAINT of the control now — frame composed off-screen (background, shadow, outer
// shape, face, edge runs), copied over the window, then the native edit's text.
void ControlRepaint(benchmark::State& St, TSize S, bool Transparent) {
    TScene Scene(S, Transparent);
    for (auto _ : St) Scene.Edit->Repaint();
}

// The frame alone: doDrawEdit into the control's window DC, as its paint handler calls it.
void ControlFrame(benchmark::State& St, TSize S, bool Transparent) {
    TScene Scene(S, Transparent);
    const Windows::HWND Wnd = Scene.Edit->Handle();
    for (auto _ : St) {
        const Windows::HDC DC = Windows::GetWindowDC(Wnd);
        Scene.Edit->FrameCanvas()->SetHandle(DC);
        Scene.Edit->doDrawEdit(Scene.Edit->FrameCanvas(), false, false, false, false, false, false, false);
        Scene.Edit->FrameCanvas()->SetHandle(nullptr);
        Windows::ReleaseDC(Wnd, DC);
    }
}

// ---- the cairo peer ----
void RoundedRect(cairo_t* C, double X, double Y, double W, double H, double R) {
    cairo_new_sub_path(C);
    cairo_arc(C, X + W - R, Y + R, R, -M_PI / 2, 0);
    cairo_arc(C, X + W - R, Y + H - R, R, 0, M_PI / 2);
    cairo_arc(C, X + R, Y + H - R, R, M_PI / 2, M_PI);
    cairo_arc(C, X + R, Y + R, R, M_PI, 3 * M_PI / 2);
    cairo_close_path(C);
}

// The same frame with cairo into an image surface of the control's size: clear, shadow,
// outer shape, face, each an anti-aliased rounded fill (radius 5 = CornerRound 10).
void CairoFrame(benchmark::State& St, TSize S) {
    cairo_surface_t* Surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, S.W, S.H);
    cairo_t* C = cairo_create(Surf);
    const double W = S.W, H = S.H, B = 1, Sh = 1, R = 5;
    for (auto _ : St) {
        cairo_set_source_rgb(C, 0.75, 0.75, 0.75);
        cairo_paint(C);
        cairo_set_source_rgb(C, 0.5, 0.5, 0.5);
        RoundedRect(C, Sh, Sh, W - Sh, H - Sh, R);
        cairo_fill(C);
        cairo_set_source_rgb(C, 1, 1, 1);
        RoundedRect(C, 0, 0, W - Sh, H - Sh, R);
        cairo_fill(C);
        cairo_set_source_rgb(C, 0.95, 0.95, 1);
        RoundedRect(C, B, B, W - Sh - 2 * B, H - Sh - 2 * B, R - B);
        cairo_fill(C);
        cairo_surface_flush(Surf);
        benchmark::ClobberMemory();
    }
    cairo_destroy(C);
    cairo_surface_destroy(Surf);
}

}  // namespace

// ---- main ----
int main(int argc, char** argv) {
    for (TSize S : Sizes) {
        const std::string Tag = std::to_string(S.W) + "x" + std::to_string(S.H);
        for (bool T : {true, false}) {
            const std::string Mode = T ? "transparent" : "opaque";
            benchmark::RegisterBenchmark(("Edit/Repaint/" + Mode + "/" + Tag).c_str(), ControlRepaint, S, T)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Edit/Frame/" + Mode + "/" + Tag).c_str(), ControlFrame, S, T)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(("Cairo/Frame/" + Tag).c_str(), CairoFrame, S)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
