// A form of 1 to 1000 edit controls: a full repaint of the form and the repaint one mouse-enter
// or -leave calls for, opaque and transparent, with the time per edit and the heap allocations
// per step as counters. The cost should follow what is painted, not how many windows the form
// holds. This program replaces the global allocation functions with counting ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"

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

// N edits in a square grid on one form, shown and painted once.
struct TForm {
    std::unique_ptr<Vcl::TForm> Form;
    std::vector<OrvixEdit::TOrvixEdit*> Edits;
    int Columns = 1;

    TForm(int N, bool Transparent) : Form(new Vcl::TForm(nullptr)) {
        Columns = int(std::ceil(std::sqrt(double(N))));
        const int Rows = (N + Columns - 1) / Columns;
        Form->SetBounds(0, 0, Columns * (EditW + Gap) + 40, Rows * (EditH + Gap) + 60);
        for (int I = 0; I < N; ++I) {
            auto* E = new OrvixEdit::TOrvixEdit(Form.get());
            E->SetAutoSize(false);
            E->SetParent(Form.get());
            E->SetBounds(Gap + (I % Columns) * (EditW + Gap), Gap + (I / Columns) * (EditH + Gap), EditW, EditH);
            E->SetText("The quick brown fox");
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
    St.counters["per_edit"] = benchmark::Counter(double(St.iterations()) * N,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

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

}  // namespace

BENCHMARK_MAIN();
