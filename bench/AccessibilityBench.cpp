// What accessibility costs the paint and typing paths of one TOrvixEdit on a form: without an
// assistive technology (no bus: nothing is started, the window events find no hook) and with the
// class library listening (the hook, the edit's object and a listener on its text signals, as the
// bridge connects them; the bridge's own D-Bus messages are not in these figures).
#include <benchmark/benchmark.h>

#include <memory>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Accessibility_p.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace Vcl;

struct TEditForm {
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    OrvixEdit::TOrvixEdit* Edit = new OrvixEdit::TOrvixEdit(Form.get());
    gulong Listener = 0;

    explicit TEditForm(bool Listening) {
        Form->SetBounds(100, 100, 400, 100);
        Edit->SetParent(Form.get());
        Edit->SetBounds(20, 20, 300, 24);
        Edit->SetText("The quick brown fox jumps over the lazy dog");
        Form->Show();
        Edit->SetFocus();
        Application->ProcessMessages();
        if (!Listening) return;
        Accessibility_p::ListenToWinEvents();
        Listener = g_signal_connect(Accessibility_p::AccessibleOf(Edit), "text-insert",
                                    G_CALLBACK(+[](AtkObject*, gint, gint, gchar*, gpointer) {}), nullptr);
    }
    ~TEditForm() {
        if (Listener) g_signal_handler_disconnect(Accessibility_p::AccessibleOf(Edit), Listener);
        Accessibility_p::StopListening();
    }
};

// One character typed and taken back, each painted.
void BM_Typing(benchmark::State& St) {
    TEditForm F(St.range(0) != 0);
    const Windows::HWND H = F.Edit->Handle();
    for (auto _ : St) {
        Windows::SendMessage(H, Windows::WM_CHAR, 'x', 0);
        F.Edit->Update();
        Windows::SendMessage(H, Windows::WM_CHAR, '\b', 0);
        F.Edit->Update();
    }
}
BENCHMARK(BM_Typing)->ArgName("listening")->Arg(0)->Arg(1);

// The whole control repainted: the frame, then the native edit's text.
void BM_Paint(benchmark::State& St) {
    TEditForm F(St.range(0) != 0);
    for (auto _ : St) F.Edit->Repaint();
}
BENCHMARK(BM_Paint)->ArgName("listening")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
