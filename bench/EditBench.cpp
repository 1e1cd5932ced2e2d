// One self-drawn edit control painted end to end through the window system, against cairo
// drawing the same frame, Qt 5 rendering a styled QLineEdit with the same text (when built with
// Qt), and the memory floor: memset, and memset + memcpy, of a surface of the same size.
//
// Sections: sizes · the control on a form (its caret's blink too) · the cairo peer · the Qt peer · the memory floor ·
// the ratio table · main.
//
// By default each benchmark runs nine times for 0.1 s, the runs of all benchmarks interleaved in
// random order (a burst of load elsewhere hits ours and the peers alike); the ratio table after
// the run uses the medians. Any of those four --benchmark_* flags given replaces its default;
// --benchmark_format=json prints the JSON alone (bench/plot.sh reads it).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"

#if QIV_BENCH_QT
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#endif

namespace {

// ---- sizes ----
struct TSize {
    int32_t W, H;
};
// A short edit row, a control, a full-HD and a 4K control.
constexpr TSize Sizes[] = {{121, 21}, {400, 40}, {1920, 1080}, {3840, 2160}};
std::string Tag(TSize S) { return std::to_string(S.W) + "x" + std::to_string(S.H); }

const char* const Text = "The quick brown fox jumps over the lazy dog";

void CountFrames(benchmark::State& St, TSize S) {
    St.SetItemsProcessed(int64_t(St.iterations()));
    St.counters["pixels"] = double(S.W) * S.H;
}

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
        Edit->SetText(Text);
        Edit->SetTransparent(Transparent);
        Form->Show();
        Vcl::Application->ProcessMessages();
    }
};

// The frame composed in the control's surface: background (the parent's paint when
// transparent), shadow, outer shape, face; nothing copied.
void ControlCompose(benchmark::State& St, TSize S, bool Transparent) {
    TScene Scene(S, Transparent);
    for (auto _ : St) {
        Scene.Edit->doComposeFrame();
        benchmark::ClobberMemory();
    }
    CountFrames(St, S);
}

// doDrawEdit into the control's window DC, as its paint handler calls it: compose, then copy.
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
    CountFrames(St, S);
}

// The whole WM_PAINT: the frame, then the native edit's text line.
void ControlRepaint(benchmark::State& St, TSize S, bool Transparent) {
    TScene Scene(S, Transparent);
    for (auto _ : St) Scene.Edit->Repaint();
    CountFrames(St, S);
}

// One blink of the focused control's caret: the blink timer fires, and the paint it calls for
// covers the caret's column only.
void ControlBlink(benchmark::State& St, TSize S, bool Transparent) {
    TScene Scene(S, Transparent);
    if (!Scene.Edit->Focused()) {
        St.SkipWithError("the edit has no focus");
        return;
    }
    for (auto _ : St) Windows::Testing::AdvanceClock(Windows::GetCaretBlinkTime());
    CountFrames(St, S);
}

// The text alone: a native edit the size of the control's text area, in its font and with its
// text, on the same form, repainted (its own background fill included).
void NativeText(benchmark::State& St, TSize S) {
    using namespace Windows;
    TScene Scene(S, false);
    TRect Area{};
    GetClientRectInWindow(Scene.Edit->Handle(), &Area);
    const HWND Edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, S.H + 20, Area.Width(), Area.Height(),
                                     Scene.Form->Handle(), nullptr, nullptr, nullptr);
    if (!Edit) {
        St.SkipWithError("no native edit");
        return;
    }
    SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Scene.Edit->Font()->Handle()), 0);
    SendMessage(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text));
    UpdateWindow(Edit);
    for (auto _ : St) {
        InvalidateRect(Edit, nullptr, FALSE);
        UpdateWindow(Edit);
    }
    DestroyWindow(Edit);
    CountFrames(St, S);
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

// The same opaque frame with cairo into an ARGB32 image of the control's size: clear, offset
// shadow, outer shape, inset face, each an anti-aliased rounded fill (radius 5 = CornerRound 10).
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
    CountFrames(St, S);
}

// ---- the Qt peer ----
#if QIV_BENCH_QT
// A styled QLineEdit holding the same text, rendered whole (background, frame, text, no caret)
// into an image of its size.
void QtLineEdit(benchmark::State& St, TSize S) {
    QLineEdit Edit;
    Edit.setStyleSheet("QLineEdit { border: 1px solid #3c7fb1; border-radius: 5px; background: white; }");
    Edit.setText(Text);
    Edit.setCursorPosition(0);
    Edit.resize(S.W, S.H);
    Edit.ensurePolished();
    QImage Image(S.W, S.H, QImage::Format_ARGB32_Premultiplied);
    Image.fill(0xFFF0F0F0u);
    for (auto _ : St) {
        Edit.render(&Image);
        benchmark::ClobberMemory();
    }
    CountFrames(St, S);
}
#endif

// ---- the memory floor ----
// A buffer already written once, so no page is first touched inside the timing.
std::vector<uint32_t> Pixels(TSize S) { return std::vector<uint32_t>(size_t(S.W) * S.H, 0x5A5A5A5Au); }

void Memset(benchmark::State& St, TSize S) {
    std::vector<uint32_t> A = Pixels(S);
    for (auto _ : St) {
        benchmark::DoNotOptimize(A.data());
        std::memset(A.data(), 0x66, A.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    CountFrames(St, S);
}

// What compose + copy cannot beat: write the surface, then copy it to the window.
void MemsetMemcpy(benchmark::State& St, TSize S) {
    std::vector<uint32_t> A = Pixels(S), B = Pixels(S);
    for (auto _ : St) {
        benchmark::DoNotOptimize(A.data());
        std::memset(A.data(), 0x66, A.size() * sizeof(uint32_t));
        std::memcpy(B.data(), A.data(), A.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    CountFrames(St, S);
}

// ---- the ratio table ----

// Markdown, so a run's tables can go into bench/README.md as printed.
void PrintTables(const std::map<std::string, double>& Ns) {
    auto Find = [&](const std::string& Name, TSize S) {
        const auto It = Ns.find(Name + "/" + Tag(S));
        return It == Ns.end() ? -1.0 : It->second;
    };
    const char* const Rows[] = {"Edit/Compose/opaque",     "Edit/Compose/transparent", "Edit/Frame/opaque",
                                "Edit/Frame/transparent",  "Edit/Repaint/opaque",      "Edit/Repaint/transparent",
                                "Edit/Blink/opaque",       "Edit/Blink/transparent",   "Edit/Text",
                                "Cairo/Frame",             "Qt/LineEdit",              "Memory/memset",
                                "Memory/memset+memcpy"};
    std::printf("\nMedians of real time, µs\n\n| | ");
    for (TSize S : Sizes) std::printf("%s | ", Tag(S).c_str());
    std::printf("\n|---|--:|--:|--:|--:|\n");
    for (const char* Row : Rows) {
        if (std::none_of(std::begin(Sizes), std::end(Sizes), [&](TSize S) { return Find(Row, S) >= 0; })) continue;
        std::printf("| %s | ", Row);
        for (TSize S : Sizes) {
            const double T = Find(Row, S);
            T < 0 ? std::printf("– | ") : std::printf("%.*f | ", T < 1e5 ? 2 : 0, T / 1e3);
        }
        std::printf("\n");
    }
    struct TRatio {
        const char* Ours;
        const char* Peer;
    } const Ratios[] = {
        {"Edit/Frame/opaque", "Cairo/Frame"},
        {"Edit/Compose/opaque", "Cairo/Frame"},
        {"Edit/Repaint/opaque", "Qt/LineEdit"},
        {"Edit/Repaint/transparent", "Qt/LineEdit"},
        {"Edit/Frame/opaque", "Memory/memset+memcpy"},
        {"Edit/Compose/opaque", "Memory/memset"},
        {"Edit/Compose/transparent", "Edit/Compose/opaque"},
        {"Edit/Frame/transparent", "Edit/Frame/opaque"},
        {"Edit/Repaint/transparent", "Edit/Repaint/opaque"},
        {"Edit/Repaint/opaque", "Edit/Frame/opaque"},
        {"Edit/Repaint/transparent", "Edit/Frame/transparent"},
        {"Edit/Blink/opaque", "Edit/Repaint/opaque"},
        {"Edit/Blink/transparent", "Edit/Repaint/transparent"},
    };
    std::printf("\n| ours ÷ peer | ");
    for (TSize S : Sizes) std::printf("%s | ", Tag(S).c_str());
    std::printf("\n|---|--:|--:|--:|--:|\n");
    for (const TRatio& R : Ratios) {
        if (std::none_of(std::begin(Sizes), std::end(Sizes), [&](TSize S) { return Find(R.Ours, S) >= 0 && Find(R.Peer, S) > 0; }))
            continue;
        std::printf("| %s ÷ %s | ", R.Ours, R.Peer);
        for (TSize S : Sizes) {
            const double A = Find(R.Ours, S), B = Find(R.Peer, S);
            A < 0 || B <= 0 ? std::printf("– | ") : std::printf("%.2f | ", A / B);
        }
        std::printf("\n");
    }
    // The whole paint against its parts measured alone.
    for (const char* M : {"opaque", "transparent"}) {
        const std::string Repaint = std::string("Edit/Repaint/") + M, Frame = std::string("Edit/Frame/") + M;
        std::printf("| %s ÷ (%s + Edit/Text) | ", Repaint.c_str(), Frame.c_str());
        for (TSize S : Sizes) {
            const double A = Find(Repaint, S), B = Find(Frame, S), C = Find("Edit/Text", S);
            A < 0 || B < 0 || C < 0 ? std::printf("– | ") : std::printf("%.2f | ", A / (B + C));
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void Register() {
    for (TSize S : Sizes) {
        const std::string T = "/" + Tag(S);
        for (bool Transparent : {false, true}) {
            const std::string M = Transparent ? "/transparent" : "/opaque";
            benchmark::RegisterBenchmark(("Edit/Compose" + M + T).c_str(), ControlCompose, S, Transparent);
            benchmark::RegisterBenchmark(("Edit/Frame" + M + T).c_str(), ControlFrame, S, Transparent);
            benchmark::RegisterBenchmark(("Edit/Repaint" + M + T).c_str(), ControlRepaint, S, Transparent);
            benchmark::RegisterBenchmark(("Edit/Blink" + M + T).c_str(), ControlBlink, S, Transparent);
        }
        benchmark::RegisterBenchmark(("Edit/Text" + T).c_str(), NativeText, S);
        benchmark::RegisterBenchmark(("Cairo/Frame" + T).c_str(), CairoFrame, S);
#if QIV_BENCH_QT
        benchmark::RegisterBenchmark(("Qt/LineEdit" + T).c_str(), QtLineEdit, S);
#endif
        benchmark::RegisterBenchmark(("Memory/memset" + T).c_str(), Memset, S);
        benchmark::RegisterBenchmark(("Memory/memset+memcpy" + T).c_str(), MemsetMemcpy, S);
    }
}

}  // namespace

// ---- main ----
int main(int argc, char** argv) {
    std::vector<char*> Args(argv, argv + argc);
    auto Given = [&](const char* Flag) {
        return std::any_of(Args.begin() + 1, Args.end(), [&](const char* A) { return std::strncmp(A, Flag, std::strlen(Flag)) == 0; });
    };
    const bool Console = !Given("--benchmark_format=") || Given("--benchmark_format=console");
    const bool Colour = Console && isatty(STDOUT_FILENO) && !Given("--benchmark_color=false") && !Given("--benchmark_color=no");
    static char Defaults[][48] = {"--benchmark_repetitions=9", "--benchmark_min_time=0.1",
                                  "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"};
    for (char* D : Defaults)
        if (!Given(std::string(D, std::strchr(D, '=')).c_str())) Args.insert(Args.begin() + 1, D);
    int N = int(Args.size());
    Args.push_back(nullptr);
    benchmark::Initialize(&N, Args.data());
    if (benchmark::ReportUnrecognizedArguments(N, Args.data())) return 1;
#if QIV_BENCH_QT
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display needed
    static int QtArgc = 1;
    static char QtName[] = "bench_edit";
    static char* QtArgv[] = {QtName, nullptr};
    QApplication Qt(QtArgc, QtArgv);
    benchmark::AddCustomContext("Qt", qVersion());
#endif
    benchmark::AddCustomContext("cairo", cairo_version_string());
    Register();
    if (Console) {
        TRatioReporter Reporter(Colour);
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        PrintTables(Reporter.Ns);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
