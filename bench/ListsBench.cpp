// A list box of 100 to 100,000 items on a shown form: filling Items one Add at a time (each shown
// in the window by the next message), changing one item in the middle, moving the selection by a
// key and repainting the list. Filling should grow with the items, the rest not at all: only the
// rows that show are painted, and a change replaces only the rows that differ.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace {

struct TListForm {
    std::unique_ptr<Vcl::TForm> Form{new Vcl::TForm(nullptr)};
    Vcl::TListBox* List;

    TListForm() : List(new Vcl::TListBox(Form.get())) {
        Form->SetBounds(10, 10, 300, 300);
        List->SetParent(Form.get());
        List->SetBounds(8, 8, 200, 240);
        Form->Show();
        Windows::Testing::ProcessPending();
    }
    void Fill(int N) {
        for (int I = 0; I < N; ++I) List->Items()->Add("Item " + std::to_string(I));
        List->SyncItems();
    }
};

void BM_FillWithTheWindow(benchmark::State& State) {
    const int N = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        TListForm F;
        State.ResumeTiming();
        F.Fill(N);
        benchmark::DoNotOptimize(F.List->ItemIndex());
    }
    State.counters["per_item"] = benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void BM_ChangeOneItem(benchmark::State& State) {
    const int N = int(State.range(0));
    TListForm F;
    F.Fill(N);
    int K = 0;
    for (auto _ : State) {
        F.List->Items()->SetStrings(N / 2, "Changed " + std::to_string(++K));
        F.List->SyncItems();
    }
}

void BM_KeyDownAndRepaint(benchmark::State& State) {
    const int N = int(State.range(0));
    TListForm F;
    F.Fill(N);
    F.List->SetFocus();
    F.List->SetItemIndex(N / 2);
    Windows::Testing::ProcessPending();
    bool Down = true;
    for (auto _ : State) {
        Windows::Testing::PressKey(Down ? Windows::VK_DOWN : Windows::VK_UP);
        Down = !Down;
        Windows::Testing::ProcessPending();
    }
}

BENCHMARK(BM_FillWithTheWindow)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeOneItem)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyDownAndRepaint)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
