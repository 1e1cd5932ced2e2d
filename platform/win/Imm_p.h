// Internals of the input-method stand-in: the framework behind it (IBus, XIM, or the tests') and
// the hooks the window system, the display and the native edit call. Not installed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Imm.h"

namespace Windows::detail {

// A keystroke as the X server gave it, for a framework that converts keys itself.
struct TImeKey {
    uint32_t Keysym = 0;
    uint32_t Keycode = 0;  // the server's
    uint32_t State = 0;    // the server's modifier mask
    bool Release = false;
    // Called later when the framework does not want the key: it then goes on as a plain key.
    std::function<void()> Pass;
};

// What converts keys into text. Its answers come back through ImePreedit / ImeCommit, for the
// window that has the focus.
class TImeFramework {
public:
    virtual ~TImeFramework() = default;
    virtual const char* Name() const = 0;
    // Offers a key; false: the framework takes no keys (the caller delivers it as it is).
    virtual bool ProcessKey(TImeKey Key) = 0;
    // A window whose context is on took the focus, or the focus went to one without. Inline: the
    // window draws the composition itself; else the framework shows it in a window of its own.
    virtual void GotFocus(bool Inline) = 0;
    virtual void LostFocus() = 0;
    // The composition was completed or dropped on this side: the framework starts afresh.
    virtual void Reset() = 0;
    // The caret's rectangle in screen coordinates, where the candidate list belongs.
    virtual void CursorAt(const TRect& Screen) = 0;
    // What becomes of a composition the focus leaves: committed (true) or dropped.
    virtual bool CommitsOnFocusLoss() const = 0;
    // The window's context was opened or closed by the program.
    virtual void OpenChanged(bool /*Open*/) {}

    // Set by the display: a key the framework hands back to go in as a plain key (the server's
    // key code and modifier mask).
    std::function<void(uint32_t Keysym, uint32_t Keycode, uint32_t State, bool Release)> ForwardKey;
};

// The framework in use (nil: none); its owner (the display) takes it out again before it goes.
void SetImeFramework(TImeFramework* Framework);
TImeFramework* ImeFramework();

// From the framework: the composition now (empty Text: none any more), and text it committed.
// Attr: one per byte (shorter: ATTR_INPUT for the rest). Cursor: a byte offset in Text.
void ImePreedit(const std::string& Text, const std::vector<uint8_t>& Attr, size_t Cursor);
void ImeCommit(const std::string& Text);
// Whether the focused window takes input-method input now: its context is on and open.
bool ImeActive();

// From the window system: the focus leaves Old (before its WM_KILLFOCUS; a composition there is
// committed or dropped as the framework says), and then reaches New (nil: none).
void ImeFocusLeaving(HWND Old);
void ImeFocusEntered(HWND New);
// A key going to Focus: true when the composition takes it (Escape cancels it), so the window
// sees VK_PROCESSKEY instead.
bool ImeTakesKey(HWND Focus, int VirtKey);
// Wnd is being destroyed: its context goes with it.
void ImeForgetWindow(HWND Wnd);
// The top-level window moved: the candidate list follows the caret.
void ImeWindowMoved();

// DefWindowProc's handling of the WM_IME_* messages.
LRESULT ImeDefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// From the native edit: input methods stay off for it while Blocked (a password edit), whatever
// context it has.
void SetImeBlocked(HWND Wnd, bool Blocked);

// Starts the IBus client when a bus is there and the build has IBus; nil otherwise.
std::unique_ptr<TImeFramework> StartIBus();

}  // namespace Windows::detail
