// Modal forms: TCustomForm::ShowModal and its loop.
#include <vector>

#include "platform/vcl/Forms.h"

namespace Vcl {

namespace {

// Disables the application's other visible, enabled top-level windows while it lives, and
// enables them again (those still there) when it ends.
class TDisabledWindows {
public:
    explicit TDisabledWindows(Windows::HWND Keep) {
        for (Windows::HWND H = Windows::GetTopWindow(nullptr); H; H = Windows::GetWindow(H, Windows::GW_HWNDNEXT))
            if (H != Keep && FindControl(H) && Windows::IsWindowVisible(H) && Windows::IsWindowEnabled(H))
                FWindows.push_back(H);
        for (Windows::HWND H : FWindows) Windows::EnableWindow(H, Windows::FALSE);
    }
    ~TDisabledWindows() {
        for (Windows::HWND H : FWindows)
            if (Windows::IsWindow(H)) Windows::EnableWindow(H, Windows::TRUE);
    }
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;

private:
    std::vector<Windows::HWND> FWindows;
};

}  // namespace

TModalResult TCustomForm::ShowModal() {
    if (FVisible || !FEnabled || FModal) throw EInvalidOperation(SCannotShowModal);
    if (Windows::GetCapture()) Windows::ReleaseCapture();
    const Windows::HWND Before = Windows::GetFocus();
    FModal = true;
    FModalResult = mrNone;
    try {
        const TDisabledWindows Others(Handle());
        Show();
        do {
            if (!Application || !Application->HandleMessage() || Application->Terminated()) {
                FModalResult = mrCancel;
                break;
            }
            if (FModalResult == mrNone) continue;
            // Ending asks the form's leave; a refusal (or caNone) keeps it showing.
            TCloseAction Action = caNone;
            if (CloseQuery()) {
                Action = caHide;
                DoClose(Action);
            }
            if (Action == caNone) FModalResult = mrNone;
            else if (Action == caFree) Release();
        } while (FModalResult == mrNone);
        Hide();
    } catch (...) {
        FModal = false;
        throw;
    }
    FModal = false;
    if (Before && Windows::IsWindow(Before) && Windows::IsWindowVisible(Before)) Windows::SetFocus(Before);
    return FModalResult;
}

}  // namespace Vcl
