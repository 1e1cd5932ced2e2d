// A form of 1 to 1000 edit controls: a full repaint of the form and the repaint one mouse-enter
// or -leave calls for, opaque and transparent, with the time per edit and the heap allocations
// per step as counters. The cost should follow what is painted, not how many windows the form
// holds. When built with Qt 5, its peer: the same grid of styled QLineEdits on a widget, rendered
// whole into an image. This program replaces the global allocation functions with counting ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"

#if QIV_BENCH_QT
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#endif

// ---- counting allocation functions ----
namespace {

bool Counting = false;  // the benchmarks run on one thread
long Allocations = 0;

void Note() {
    if (Counting) ++Allocations;
}

}  // namespace

void CountingHeapNote() { Note(); }
#include "tests/edit/CountingHeap.h"

namespace {

// Counts the allocations of one benchmark's timed loop: construct right before the loop.
class TAllocationCount {
public:
    explicit TAllocationCount(benchmark::State& S) : St(S) {
        Allocations = 0;
        Counting = true;
    }
    ~TAllocationCount() {
        Counting = false;
        St.counters["allocs"] = benchmark::Counter(double(Allocations), benchmark::Counter::kAvgIterations);
    }
    TAllocationCount(const TAllocationCount&) = delete;
    TAllocationCount& operator=(const TAllocationCount&) = delete;

private:
    benchmark::State& St;
};

constexpr int32_t EditW = 121, EditH = 21, Gap = 4;
const char* const Text = "The quick brown fox";

// Where N edits go: a square grid, and the form around it.
struct TGrid {
    int Columns, Rows;
    explicit TGrid(int N) : Columns(int(std::ceil(std::sqrt(double(N))))), Rows((N + Columns - 1) / Columns) {}
    int32_t FormWidth() const { return Columns * (EditW + Gap) + 40; }
    int32_t FormHeight() const { return Rows * (EditH + Gap) + 60; }
    int32_t Left(int I) const { return Gap + (I % Columns) * (EditW + Gap); }
    int32_t Top(int I) const { return Gap + (I / Columns) * (EditH + Gap); }
};

void CountPerEdit(benchmark::State& St, int N) {
    St.counters["per_edit"] = benchmark::Counter(double(St.iterations()) * N,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// N edits in a square grid on one form, shown and painted once.
struct TForm {
    std::unique_ptr<Vcl::TForm> Form;
    std::vector<OrvixEdit::TOrvixEdit*> Edits;

    TForm(int N, bool Transparent) : Form(new Vcl::TForm(nullptr)) {
        const TGrid G(N);
        Form->SetBounds(0, 0, G.FormWidth(), G.FormHeight());
        for (int I = 0; I < N; ++I) {
            auto* E = new OrvixEdit::TOrvixEdit(Form.get());
            E->SetAutoSize(false);
            E->SetParent(Form.get());
            E->SetBounds(G.Left(I), G.Top(I), EditW, EditH);
            E->SetText(Text);
            E->SetTransparent(Transparent);
            Edits.push_back(E);
        }
        Form->Show();
        Vcl::Application->ProcessMessages();
    }
    ~TForm() {
        Form.reset();
        Vcl::Application->ProcessMessages();
    }
};

// The whole form invalidated with its children and painted at once.
void FullRepaint(benchmark::State& St, bool Transparent) {
    const int N = int(St.range(0));
    TForm F(N, Transparent);
    const Windows::HWND Wnd = F.Form->Handle();
    {
        TAllocationCount Count(St);
        for (auto _ : St)
            Windows::RedrawWindow(Wnd, nullptr, nullptr,
                                  Windows::RDW_INVALIDATE | Windows::RDW_ERASE | Windows::RDW_ALLCHILDREN |
                                      Windows::RDW_UPDATENOW);
    }
    CountPerEdit(St, N);
}

#if QIV_BENCH_QT
// Qt's full repaint: the widget and its line edits (styled as bench_edit styles its one) rendered
// whole into an image of the form's size.
void QtFullRepaint(benchmark::State& St) {
    const int N = int(St.range(0));
    const TGrid G(N);
    QWidget Form;
    Form.setStyleSheet("QLineEdit { border: 1px solid #3c7fb1; border-radius: 5px; background: white; }");
    Form.resize(G.FormWidth(), G.FormHeight());
    for (int I = 0; I < N; ++I) {
        auto* E = new QLineEdit(&Form);
        E->setText(Text);
        E->setCursorPosition(0);
        E->setGeometry(G.Left(I), G.Top(I), EditW, EditH);
    }
    Form.ensurePolished();
    QImage Image(G.FormWidth(), G.FormHeight(), QImage::Format_ARGB32_Premultiplied);
    Form.render(&Image);
    {
        TAllocationCount Count(St);
        for (auto _ : St) {
            Form.render(&Image);
            benchmark::ClobberMemory();
        }
    }
    CountPerEdit(St, N);
}
#endif

// The mouse moves onto the middle edit, then off it to the form's empty corner: each step is
// one enter or leave and the repaint of that edit.
void MouseEnter(benchmark::State& St, bool Transparent) {
    const int N = int(St.range(0));
    TForm F(N, Transparent);
    OrvixEdit::TOrvixEdit* E = F.Edits[size_t(N / 2)];
    const Windows::TPoint On = E->ClientToScreen(Windows::TPoint{EditW / 2, EditH / 2});
    const Windows::TPoint Off = F.Form->ClientToScreen(Windows::TPoint{1, 1});
    bool Inside = false;
    {
        TAllocationCount Count(St);
        for (auto _ : St) {
            Inside = !Inside;
            const Windows::TPoint P = Inside ? On : Off;
            Windows::Testing::MoveMouse(P.X, P.Y);
            Vcl::Application->ProcessMessages();
        }
    }
    if (E->MouseInside() == Inside) return;
    St.SkipWithError("the mouse did not reach the edit");
}

BENCHMARK_CAPTURE(FullRepaint, opaque, false)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullRepaint, transparent, true)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MouseEnter, opaque, false)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MouseEnter, transparent, true)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
#if QIV_BENCH_QT
BENCHMARK(QtFullRepaint)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#if QIV_BENCH_QT
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display needed
    static int QtArgc = 1;
    static char QtName[] = "bench_form_paint";
    static char* QtArgv[] = {QtName, nullptr};
    QApplication Qt(QtArgc, QtArgv);
    benchmark::AddCustomContext("Qt", qVersion());
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
