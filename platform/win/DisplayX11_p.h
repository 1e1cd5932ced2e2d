// Internals of the X display shared by its sources: the pointer's cursors and the X input
// method. Not installed.
// Include after the window system's headers: Xlib's macros (None, Bool, Status, ...) break them.
#pragma once

#include "platform/win/Imm_p.h"

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/WinTypes.h"

namespace Windows::detail {

// The X cursors for the window system's cursors, each made once: the user's cursor theme's cursor
// for the look (libXcursor), else the core cursor font's closest glyph, else the arrow; and which
// one each X window shows, so that a move within one look sends nothing to the server.
class TX11Cursors {
public:
    // Lost: set once the connection broke; nothing is sent or freed after that.
    TX11Cursors(::Display* D, const bool& Lost) : Dpy(D), Lost(Lost) {}
    ~TX11Cursors();
    TX11Cursors(const TX11Cursors&) = delete;
    TX11Cursors& operator=(const TX11Cursors&) = delete;

    // Makes Win show Cursor (nil: no pointer), unless it does already.
    void Show(Window Win, HCURSOR Cursor);
    // Win is gone.
    void Forget(Window Win) { Shown.erase(Win); }

private:
    ::Cursor For(HCURSOR Cursor);
    ::Cursor Make(const std::string& Look);

    ::Display* Dpy;
    const bool& Lost;
    std::unordered_map<std::string, ::Cursor> Made;  // by look; "": no pointer shown
    std::unordered_map<Window, HCURSOR> Shown;
};

// The X input method as the input-method framework (ImeXim.cpp): one input context per X window,
// the composition of the focused one shown through ImePreedit, its commits through ImeCommit.
class TX11Xim final : public TImeFramework {
public:
    // Opens the input method XMODIFIERS names (or Xlib's own); nil where there is none. Lost:
    // set once the connection broke; nothing is sent or freed after that.
    static std::unique_ptr<TX11Xim> Open(::Display* D, const bool& Lost);
    ~TX11Xim() override;
    TX11Xim(const TX11Xim&) = delete;
    TX11Xim& operator=(const TX11Xim&) = delete;

    XIC CreateIC(Window W);
    void DestroyIC(XIC Ic);
    // The X window of Ic got the keyboard (its top-level window's screen position: Origin), or lost it.
    void WindowFocused(XIC Ic, TPoint Origin);
    void WindowUnfocused(XIC Ic);
    // A key press the input method let through: its text (bytes in Buf); Committed when the
    // text is the input method's commit rather than the key's own.
    int Lookup(XIC Ic, XKeyEvent& E, char* Buf, int Size, KeySym* Sym, bool& Committed);
    // Whether a composition shows: keys let through meanwhile wait for its commit.
    bool Composing() const { return !FChars.empty(); }
    // How many commits came so far, and when the last composition ended.
    uint64_t Commits() const { return FCommits; }
    std::chrono::steady_clock::time_point EndedAt() const { return FEndedAt; }

    const char* Name() const override { return "XIM"; }
    bool ProcessKey(TImeKey) override { return false; }  // XFilterEvent takes the keys
    void GotFocus(bool Inline) override;
    void LostFocus() override;
    void Reset() override;
    void CursorAt(const TRect& Screen) override;
    bool CommitsOnFocusLoss() const override { return true; }

private:
    TX11Xim(XIM Im, XIMStyle Style, const bool& Lost);
    void Draw(const XIMPreeditDrawCallbackStruct& D);
    void Show();
    void Clear();
    static int OnStart(XIC, XPointer Self, XPointer);
    static void OnDone(XIC, XPointer Self, XPointer);
    static void OnDraw(XIC, XPointer Self, XPointer Data);
    static void OnCaret(XIC, XPointer Self, XPointer Data);

    XIM FIm;
    XIMStyle FStyle;
    const bool& FLost;
    XIMCallback FStart{}, FDone{}, FDrawCb{}, FCaretCb{};
    XIC FCurrent = nullptr;
    TPoint FOrigin{0, 0};
    std::vector<uint32_t> FChars;  // the composition, by character
    std::vector<XIMFeedback> FFeedback;
    size_t FCaret = 0;
    uint64_t FCommits = 0;
    std::chrono::steady_clock::time_point FEndedAt{};
};

}  // namespace Windows::detail
