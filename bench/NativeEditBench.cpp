// The native edit with a long line: keys, typing, clicks, painting and one blink of the caret,
// each with the repaint it calls for, at three lengths of text; and an input method's
// composition growing by a character, and the caret blinking beside one.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "platform/win/Edit_p.h"
#include "platform/win/Imm.h"
#include "platform/win/User.h"

namespace {

// A 300-pixel edit in the stock font on a plain parent, holding Bytes of mixed text (words,
// accented letters, CJK), focused, with no limit. Each step is one message and the repaint it
// calls for.
struct TLongLine {
    // Both handles stay null when class registration fails, which the destructor and LongLine
    // check for.
    Windows::HWND Parent = nullptr, Edit = nullptr;
    std::string Text;

    explicit TLongLine(size_t Bytes) {
        using namespace Windows;
        // A static local runs its initializer once per process. Each benchmark run builds its own
        // TLongLine, and registering a class name a second time would fail.
        static const bool Registered = [] {
            WNDCLASS C{};
            C.lpfnWndProc = DefWindowProc;
            C.lpszClassName = "BenchParent";
            return RegisterClass(&C) != 0 && detail::RegisterEditClass();
        }();
        if (!Registered) return;
        const std::string Words = "The quick brown fox jumps over the lazy dog, na\xC3\xAFve caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 ";
        // Whole phrases are appended, so no multi-byte character is cut and the text may run past
        // Bytes by less than one phrase. At 65 bytes a phrase, 10240 bytes asked for gives 158
        // phrases, or 10270 bytes. The extra reserve covers that overrun.
        Text.reserve(Bytes + Words.size());
        while (Text.size() < Bytes) Text += Words;
        Parent = CreateWindowEx(0, "BenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 340, 40, nullptr, nullptr,
                                nullptr, nullptr);
        Edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, Parent, nullptr, nullptr,
                              nullptr);
        // Zero asks for the largest limit, not for an empty edit, so the typing steps can go on
        // adding to a long text.
        SendMessage(Edit, EM_LIMITTEXT, 0, 0);
        SendMessage(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()));
        SetFocus(Edit);
        SendMessage(Edit, EM_SETSEL, Text.size() / 2, Text.size() / 2);
        // Drains what creation, focus and selection left pending, so that it isn't charged to the
        // first timed step.
        Testing::ProcessPending();
    }
    ~TLongLine() {
        // Destroying the parent destroys the child edit with it.
        if (Parent) Windows::DestroyWindow(Parent);
        Windows::Testing::ProcessPending();
    }
    // UpdateWindow paints the invalidated area before returning, which puts the repaint inside the
    // timed step.
    void Key(int VK) const {
        Windows::SendMessage(Edit, Windows::WM_KEYDOWN, Windows::WPARAM(VK), 0);
        Windows::UpdateWindow(Edit);
    }
    void Char(uint32_t Ch) const {
        Windows::SendMessage(Edit, Windows::WM_CHAR, Windows::WPARAM(Ch), 0);
        Windows::UpdateWindow(Edit);
    }
};

enum class TStep { Arrow, ShiftArrow, CtrlArrow, HomeEnd, Type, MoveAndType, Click, Paint, Blink, SetText, Compose, ComposeBlink };

// One message of the step (the key pairs alternate, so the caret stays near the middle).
void LongLine(benchmark::State& St, size_t Bytes, TStep Step) {
    using namespace Windows;
    TLongLine L(Bytes);
    if (!L.Edit) {
        St.SkipWithError("no edit");
        return;
    }
    if (Step == TStep::ShiftArrow) Testing::KeyDown(VK_SHIFT);
    if (Step == TStep::CtrlArrow) Testing::KeyDown(VK_CONTROL);
    if (Step == TStep::ComposeBlink) Testing::ImeCompose("\xE4\xBD\xA0\xE5\xA5\xBD");
    bool Odd = false;
    for (auto _ : St) {
        Odd = !Odd;
        switch (Step) {
            case TStep::Arrow:
            case TStep::ShiftArrow:
            case TStep::CtrlArrow: L.Key(Odd ? VK_RIGHT : VK_LEFT); break;
            case TStep::HomeEnd: L.Key(Odd ? VK_HOME : VK_END); break;
            case TStep::Type: L.Char('x'); break;
            case TStep::MoveAndType:
                if (Odd)
                    L.Key(VK_LEFT);
                else
                    L.Char('x');
                break;
            case TStep::Click:
                SendMessage(L.Edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Odd ? 40 : 250, 5));
                SendMessage(L.Edit, WM_LBUTTONUP, 0, MAKELPARAM(Odd ? 40 : 250, 5));
                UpdateWindow(L.Edit);
                break;
            case TStep::Paint:
                InvalidateRect(L.Edit, nullptr, TRUE);
                UpdateWindow(L.Edit);
                break;
            case TStep::Blink:  // the blink timer fires and the caret's column is repainted
                Testing::AdvanceClock(GetCaretBlinkTime());
                break;
            case TStep::Compose:  // the composition one character longer, then shorter again
                Testing::ImeCompose(Odd ? "ni" : "n");
                UpdateWindow(L.Edit);
                break;
            case TStep::ComposeBlink: Testing::AdvanceClock(GetCaretBlinkTime()); break;
            case TStep::SetText:  // the whole text measured anew, then shown from its start
                SendMessage(L.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L.Text.c_str()));
                UpdateWindow(L.Edit);
                break;
        }
    }
    if (Step == TStep::ShiftArrow) Testing::KeyUp(VK_SHIFT);
    if (Step == TStep::CtrlArrow) Testing::KeyUp(VK_CONTROL);
    Testing::ImeCompose("");
}

}  // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, TStep> Steps[] = {
        {"Arrow", TStep::Arrow}, {"ShiftArrow", TStep::ShiftArrow}, {"CtrlArrow", TStep::CtrlArrow},
        {"HomeEnd", TStep::HomeEnd}, {"Type", TStep::Type},     {"MoveAndType", TStep::MoveAndType},
        {"Click", TStep::Click}, {"Paint", TStep::Paint}, {"Blink", TStep::Blink}, {"SetText", TStep::SetText},
        {"Compose", TStep::Compose}, {"ComposeBlink", TStep::ComposeBlink}};
    const std::pair<const char*, size_t> Lengths[] = {{"10KB", 10 << 10}, {"1MB", 1 << 20}, {"8MB", 8 << 20}};
    for (const auto& [Name, Step] : Steps)
        for (const auto& [Tag, Bytes] : Lengths)
            benchmark::RegisterBenchmark((std::string("NativeEdit/") + Name + "/" + Tag).c_str(), LongLine, Bytes, Step)
                ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
