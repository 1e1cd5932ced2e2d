// How the text and form paths grow with their input: each row at two sizes, the growth per
// doubling of the input printed after the run (linear is 2; the target is at most 2.3), and the
// memory the native edit holds for a long line against the text's size.
//
// Sections: texts · a cluster of many marks · a line of alternating directions · memory ·
// forms of many components · the growth table · main.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Edit_p.h"
#include "platform/win/Windows.h"

namespace {

using namespace Windows;

// ---- texts ----
// One base letter and N combining acute accents: one grapheme cluster, one shaped run.
std::string Marks(size_t N) {
    std::string T = "a";
    for (size_t I = 0; I < N; ++I) T += "\xCC\x81";
    return T;
}

// Words that alternate between left to right (Latin) and right to left (Hebrew, Arabic) up to
// Bytes; no two neighbours read the same way.
std::string Alternating(size_t Bytes) {
    const std::string Words = "alpha \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D beta \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
                              "gamma \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D delta \xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 ";
    std::string T;
    T.reserve(Bytes + Words.size());
    while (T.size() < Bytes) T += Words;
    return T;
}

// Hebrew words up to Bytes: in a paragraph that reads left to right, one run of the other
// direction, which the edit keeps in one piece.
std::string Against(size_t Bytes) {
    const std::string Words = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ";
    std::string T;
    while (T.size() < Bytes) T += Words;
    return T;
}

// A 300-pixel native edit in the stock font on a plain parent, focused, with no limit.
struct TEdit {
    HWND Parent = nullptr, Edit = nullptr;
    TEdit() {
        static const bool Registered = [] {
            WNDCLASS C{};
            C.lpfnWndProc = DefWindowProc;
            C.lpszClassName = "ScaleBenchParent";
            return RegisterClass(&C) != 0 && detail::RegisterEditClass();
        }();
        if (!Registered) return;
        Parent = CreateWindowEx(0, "ScaleBenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 340, 40, nullptr, nullptr,
                                nullptr, nullptr);
        Edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, Parent, nullptr, nullptr, nullptr);
        SendMessage(Edit, EM_LIMITTEXT, 0, 0);
        SetFocus(Edit);
        Testing::ProcessPending();
    }
    ~TEdit() {
        if (Parent) DestroyWindow(Parent);
        Testing::ProcessPending();
    }
    void Set(const std::string& T) const {
        SendMessage(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(T.c_str()));
        UpdateWindow(Edit);
    }
    // The caret in the middle of T, on a code point boundary.
    void CaretToMiddle(const std::string& T) const {
        size_t Mid = T.size() / 2;
        while (Mid > 0 && (uint8_t(T[Mid]) & 0xC0) == 0x80) --Mid;
        SendMessage(Edit, EM_SETSEL, Mid, Mid);
        UpdateWindow(Edit);
    }
};

// A memory DC with a 400 × 40 surface and DejaVu Sans at character height 11.
struct TSurfaceDC {
    TSurfaceDC() {
        LOGFONT L{};
        L.lfHeight = -11;
        L.lfWeight = FW_NORMAL;
        std::strcpy(L.lfFaceName, "DejaVu Sans");
        Font = CreateFontIndirect(&L);
        DC = CreateCompatibleDC(nullptr);
        BITMAPINFO I{};
        I.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        I.bmiHeader.biWidth = 400;
        I.bmiHeader.biHeight = -40;
        I.bmiHeader.biPlanes = 1;
        I.bmiHeader.biBitCount = 32;
        void* Bits = nullptr;
        Bmp = CreateDIBSection(nullptr, &I, DIB_RGB_COLORS, &Bits, nullptr, 0);
        Old = SelectObject(DC, Bmp);
        SelectObject(DC, Font);
        SetBkMode(DC, TRANSPARENT);
    }
    ~TSurfaceDC() {
        SelectObject(DC, Old);
        DeleteObject(Bmp);
        DeleteDC(DC);
        DeleteObject(Font);
    }
    HFONT Font;
    HDC DC;
    HBITMAP Bmp;
    HGDIOBJ Old;
};

// ---- a cluster of many marks ----
// Drawn the first time: the caches of shaped text are emptied before each step, outside the time.
void MarksTextOut(benchmark::State& St, size_t N) {
    const std::string T = Marks(N);
    TSurfaceDC D;
    for (auto _ : St) {
        St.PauseTiming();
        Testing::ForgetTextCaches();
        St.ResumeTiming();
        TextOutA(D.DC, 2, 20, T.data(), int(T.size()));
    }
}

// Set into the native edit and painted, the caches emptied before each step as above.
void MarksEdit(benchmark::State& St, size_t N) {
    const std::string T = Marks(N);
    TEdit E;
    if (!E.Edit) return St.SkipWithError("no edit");
    for (auto _ : St) {
        St.PauseTiming();
        E.Set("");
        Testing::ForgetTextCaches();
        St.ResumeTiming();
        E.Set(T);
    }
}

// ---- a line of alternating directions ----
// A letter typed in the middle, then Backspace, each with its repaint.
void Keys(benchmark::State& St, const std::string& T) {
    TEdit E;
    if (!E.Edit) return St.SkipWithError("no edit");
    E.Set(T);
    E.CaretToMiddle(T);
    bool Odd = false;
    for (auto _ : St) {
        Odd = !Odd;
        SendMessage(E.Edit, WM_CHAR, Odd ? WPARAM('x') : WPARAM(0x08), 0);
        UpdateWindow(E.Edit);
    }
}
void AlternatingKey(benchmark::State& St, size_t Bytes) { Keys(St, Alternating(Bytes)); }
void AgainstKey(benchmark::State& St, size_t Bytes) { Keys(St, Against(Bytes)); }

// The whole line set and painted.
void AlternatingSetText(benchmark::State& St, size_t Bytes) {
    const std::string T = Alternating(Bytes);
    TEdit E;
    if (!E.Edit) return St.SkipWithError("no edit");
    for (auto _ : St) E.Set(T);
}

// The whole line drawn by TextOutA, laid out each time (longer than the caches keep).
void AlternatingTextOut(benchmark::State& St, size_t Bytes) {
    const std::string T = Alternating(Bytes);
    TSurfaceDC D;
    for (auto _ : St) TextOutA(D.DC, 2, 20, T.data(), int(T.size()));
}

// ---- memory ----
size_t HeapInUse() {
    const struct mallinfo2 M = mallinfo2();
    return M.uordblks + M.hblkhd;
}

size_t Resident() {
    std::ifstream In("/proc/self/statm");
    size_t Size = 0, Pages = 0;
    In >> Size >> Pages;
    return Pages * size_t(sysconf(_SC_PAGESIZE));
}

// What the edit holds once the line is set, painted and a key typed, against the text's bytes:
// the heap in use and the resident memory gained (the edit's own copy of the text included).
void AlternatingMemory(benchmark::State& St, size_t Bytes) {
    const std::string T = Alternating(Bytes);
    TEdit E;
    if (!E.Edit) return St.SkipWithError("no edit");
    double Heap = 0, Rss = 0;
    for (auto _ : St) {
        E.Set("");
        malloc_trim(0);
        const size_t Heap0 = HeapInUse(), Rss0 = Resident();
        E.Set(T);
        E.CaretToMiddle(T);
        SendMessage(E.Edit, WM_CHAR, WPARAM('x'), 0);
        UpdateWindow(E.Edit);
        Heap = double(HeapInUse() - Heap0) / double(T.size());
        Rss = double(Resident() - Rss0) / double(T.size());
    }
    St.counters["heap/text"] = Heap;
    St.counters["rss/text"] = Rss;
}

// ---- forms of many components ----
// A form of N objects of Class, 20 to a row; Placed gives each a control's bounds and tab order.
std::string FormText(size_t N, const char* Class, bool Placed) {
    std::string T = "object Form1: TForm\n  Width = 2620\n  Height = " + std::to_string(N / 20 * 26 + 60) + "\n";
    for (size_t I = 0; I < N; ++I) {
        const std::string No = std::to_string(I + 1);
        T += std::string("  object Item") + No + ": " + Class + "\n";
        if (Placed)
            T += "    Left = " + std::to_string(8 + I % 20 * 130) + "\n    Top = " + std::to_string(8 + I / 20 * 26) +
                 "\n    Width = 121\n    Height = 21\n    TabOrder = " + std::to_string(I) + "\n    Text = 'Item" + No +
                 "'\n";
        else
            T += "    Interval = " + No + "\n";
        T += "  end\n";
    }
    return T + "end\n";
}

// Edits read into a form, which is then freed.
void FormRead(benchmark::State& St, size_t N) {
    const std::string T = FormText(N, "TEdit", true);
    for (auto _ : St) {
        Vcl::TForm F(nullptr);
        Vcl::ReadComponentText(T, &F);
    }
}

// Objects of a class nobody registered, read as the host's load --tolerant does: each becomes a
// placeholder, each skip reported to the handler.
void FormReadTolerant(benchmark::State& St, size_t N) {
    const std::string T = FormText(N, "TUnknownThing", true);
    for (auto _ : St) {
        Vcl::TForm F(nullptr);
        F.SetDesigning(true);
        Vcl::TReader R;
        int Skipped = 0;
        R.SetOnError([&](Vcl::TReader*, const Vcl::EReadError&, bool& Handled) { Handled = ++Skipped > 0; });
        R.ReadComponent(T, &F);
        benchmark::DoNotOptimize(Skipped);
    }
}

// Objects of a class nobody registered made timers, as the host's convert does.
void FormConvert(benchmark::State& St, size_t N) {
    const std::string T = FormText(N, "TThing", false);
    for (auto _ : St) benchmark::DoNotOptimize(Vcl::ConvertFormText(T, {{"TThing", "TTimer"}}).Replaced);
}

// The host's render --state focused of a form of N edit controls, a process of its own.
void HostRenderFocused(benchmark::State& St, size_t N) {
    const std::string Dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string Form = Dir + "/bench-scale-focused-" + std::to_string(N) + ".txt", Png = Form + ".png";
    if (!(std::ofstream(Form) << FormText(N, "TOrvixEdit", true))) return St.SkipWithError("cannot write the form");
    const char* Argv[] = {QIVBENCH_QIVHOST, "--package", QIVBENCH_EDIT_PKG, "render", Form.c_str(), Png.c_str(),
                          "--state", "focused", nullptr};
    posix_spawn_file_actions_t Quiet;
    posix_spawn_file_actions_init(&Quiet);
    posix_spawn_file_actions_addopen(&Quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : St) {
        pid_t Pid = 0;
        int Status = 0;
        if (posix_spawn(&Pid, Argv[0], &Quiet, nullptr, const_cast<char**>(Argv), environ) != 0 ||
            waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
            St.SkipWithError("qivhost render failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&Quiet);
    std::remove(Form.c_str());
    std::remove(Png.c_str());
}

// ---- the growth table ----
struct TRow {
    const char* Name;
    void (*Fn)(benchmark::State&, size_t);
    size_t Small, Large;
    const char *SmallTag, *LargeTag;
};

const TRow Rows[] = {
    {"Scale/MarksCluster/TextOut", MarksTextOut, 4000, 16000, "4k", "16k"},
    {"Scale/MarksCluster/EditSetText", MarksEdit, 4000, 16000, "4k", "16k"},
    {"Scale/Alternating/EditKey", AlternatingKey, 1 << 20, 8 << 20, "1MB", "8MB"},
    {"Scale/Alternating/EditSetText", AlternatingSetText, 1 << 20, 8 << 20, "1MB", "8MB"},
    {"Scale/Alternating/TextOut", AlternatingTextOut, 256 << 10, 1 << 20, "256KB", "1MB"},
    {"Scale/AgainstParagraph/EditKey", AgainstKey, 64 << 10, 256 << 10, "64KB", "256KB"},
    {"Scale/Form/ReadAndFree", FormRead, 4000, 16000, "4k", "16k"},
    {"Scale/Form/ReadTolerant", FormReadTolerant, 15000, 30000, "15k", "30k"},
    {"Scale/Form/Convert", FormConvert, 15000, 30000, "15k", "30k"},
    {"Scale/Host/RenderFocused", HostRenderFocused, 1000, 4000, "1k", "4k"},
};

std::string NameOf(const TRow& R, const char* Tag) { return std::string(R.Name) + "/" + Tag; }

void Register() {
    for (const TRow& R : Rows)
        for (const auto& [Size, Tag] : {std::pair{R.Small, R.SmallTag}, std::pair{R.Large, R.LargeTag}})
            benchmark::RegisterBenchmark(NameOf(R, Tag).c_str(), R.Fn, Size)->Unit(benchmark::kMillisecond);
    for (const auto& [Size, Tag] : {std::pair{size_t(1) << 20, "1MB"}, std::pair{size_t(8) << 20, "8MB"}})
        benchmark::RegisterBenchmark((std::string("Scale/Alternating/EditMemory/") + Tag).c_str(), AlternatingMemory,
                                     Size)
            ->Iterations(1)
            ->Repetitions(1)
            ->Unit(benchmark::kMillisecond);
}

// Per row: the two sizes' medians, their ratio and the ratio per doubling of the input.
void PrintGrowth(const std::map<std::string, double>& Ns) {
    std::printf("\n| row | sizes | small ms | large ms | ratio | per doubling (linear 2, target <= 2.3) |\n"
                "|---|---|--:|--:|--:|--:|\n");
    for (const TRow& R : Rows) {
        const auto S = Ns.find(NameOf(R, R.SmallTag)), L = Ns.find(NameOf(R, R.LargeTag));
        if (S == Ns.end() || L == Ns.end()) continue;
        const double Ratio = L->second / S->second;
        const double Doublings = std::log2(double(R.Large) / double(R.Small));
        std::printf("| %s | %s, %s | %.3f | %.3f | %.2f | %.2f |\n", R.Name, R.SmallTag, R.LargeTag, S->second / 1e6,
                    L->second / 1e6, Ratio, std::pow(Ratio, 1 / Doublings));
    }
}

}  // namespace

// ---- main ----
int main(int argc, char** argv) {
    std::vector<char*> Args(argv, argv + argc);
    auto Given = [&](const char* Flag) {
        for (size_t I = 1; I < Args.size(); ++I)
            if (std::strncmp(Args[I], Flag, std::strlen(Flag)) == 0) return true;
        return false;
    };
    const bool Colour = isatty(STDOUT_FILENO) && !Given("--benchmark_color=false") && !Given("--benchmark_color=no");
    static char Defaults[][48] = {"--benchmark_repetitions=5", "--benchmark_min_time=0.1",
                                  "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"};
    for (char* D : Defaults)
        if (!Given(std::string(D, std::strchr(D, '=')).c_str())) Args.insert(Args.begin() + 1, D);
    int N = int(Args.size());
    Args.push_back(nullptr);
    benchmark::Initialize(&N, Args.data());
    if (benchmark::ReportUnrecognizedArguments(N, Args.data())) return 1;
    Register();
    TRatioReporter Reporter(Colour);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    PrintGrowth(Reporter.Ns);
    benchmark::Shutdown();
    return 0;
}
