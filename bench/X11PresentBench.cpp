// What showing a form on an X server costs: a 1920x1080 form's backing store presented whole and
// one edit-sized rectangle of it, through MIT-SHM (XShmPutImage) and through XPutImage (what every
// present went through before, and what a remote server still gets), each until the server has
// done it (XSync). Needs an X server with a 1920x1080 screen, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/bench_x11_present
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/win/DisplayX11.h"

#include <X11/Xlib.h>

namespace {

constexpr int32_t FormW = 1920, FormH = 1080;

std::unique_ptr<Vcl::TForm>& Form() {
    static auto* F = new std::unique_ptr<Vcl::TForm>();
    return *F;
}

void Present(benchmark::State& St, bool Shm, Windows::TRect Area) {
    Windows::X11AllowSharedMemory(Shm);
    const Windows::HWND Wnd = Form()->Handle();
    ::Display* D = Windows::X11Connection();
    Windows::X11PresentWindow(Wnd, Area);  // a shared segment, made once, is not part of the cost
    XSync(D, False);
    for (auto _ : St) {
        Windows::X11PresentWindow(Wnd, Area);
        XSync(D, False);
    }
    St.SetLabel(Windows::X11PresentPath());
    St.SetBytesProcessed(int64_t(St.iterations()) * Area.Width() * Area.Height() * 4);
    Windows::X11AllowSharedMemory(true);
}

const Windows::TRect Whole{0, 0, FormW, FormH};
const Windows::TRect EditRow{20, 20, 20 + 260, 20 + 24};

BENCHMARK_CAPTURE(Present, full_shm, true, Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Present, full_putimage, false, Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Present, edit_shm, true, EditRow)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Present, edit_putimage, false, EditRow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!Windows::UseX11Display()) {
        std::fprintf(stderr, "bench_x11_present: no X server; run it under xvfb-run -a -s \"-screen 0 1920x1080x24\"\n");
        return 1;
    }
    Form().reset(new Vcl::TForm(nullptr));
    Form()->SetBounds(0, 0, FormW, FormH);
    for (int I = 0; I < 40; ++I) {
        auto* E = new OrvixEdit::TOrvixEdit(Form().get());
        E->SetParent(Form().get());
        E->SetBounds(20 + (I % 4) * 300, 20 + (I / 4) * 40, 260, 24);
        E->SetText("The quick brown fox");
    }
    Form()->Show();
    Vcl::Application->ProcessMessages();
    if (Form()->Width() != FormW || Form()->Height() != FormH) {
        std::fprintf(stderr, "bench_x11_present: the form is %d x %d, not %d x %d\n", Form()->Width(), Form()->Height(),
                     FormW, FormH);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Form().reset();
    return 0;
}
