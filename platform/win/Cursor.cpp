// Cursors: the shared cursors by look, the predefined ones among them, the current cursor, and
// WM_SETCURSOR as input sends it and DefWindowProc answers it.
//
// Sections: the cursor table · loading · the current cursor · WM_SETCURSOR.
//
// A cursor here is a look, named as cursor themes name theirs; the display decides what shows
// for it. Every cursor is shared and lives as long as the process, so a handle stays good.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/User_p.h"

namespace Windows::detail {
namespace {

// ---- the cursor table ----
struct TPredefined {
    WORD Id;
    const char* Look;
};
constexpr TPredefined Predefined[] = {
    {32512, "default"},    {32513, "text"},        {32514, "wait"},       {32515, "crosshair"},
    {32516, "sb_up_arrow"}, {32640, "size_all"},   {32641, "default"},    {32642, "nwse-resize"},
    {32643, "nesw-resize"}, {32644, "ew-resize"},  {32645, "ns-resize"},  {32646, "size_all"},
    {32648, "not-allowed"}, {32649, "pointer"},    {32650, "progress"},   {32651, "help"},
};

struct TCursors {
    std::vector<std::string> Looks;  // a handle's value is its index + 1
    std::unordered_map<std::string, HCURSOR> ByLook;
    HCURSOR Current = nullptr;
};

HCURSOR Shared(TCursors& C, const std::string& Look) {
    if (auto It = C.ByLook.find(Look); It != C.ByLook.end()) return It->second;
    C.Looks.push_back(Look);
    const auto H = reinterpret_cast<HCURSOR>(uintptr_t(C.Looks.size()));
    C.ByLook.emplace(Look, H);
    return H;
}

TCursors& Cursors() {
    static TCursors* C = [] {
        auto* N = new TCursors;  // outlives the statics that may still set a cursor
        N->Current = Shared(*N, "default");
        return N;
    }();
    return *C;
}

// The top-level window the pointer is over, or that holds it captured.
HWND PointerTopLevel() {
    const TUserState& S = User();
    TWindow* W = LookupWindow(S.Capture ? S.Capture : S.MouseWindow);
    return W ? TopLevelOf(*W)->Handle : nullptr;
}

bool IsButtonDown(UINT Msg) { return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN; }

// What DefWindowProc shows outside the client area, by hit-test answer.
const char* FrameCursor(LRESULT Hit) {
    switch (Hit) {
        case HTLEFT:
        case HTRIGHT: return IDC_SIZEWE;
        case HTTOP:
        case HTBOTTOM: return IDC_SIZENS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
        case HTGROWBOX: return IDC_SIZENWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: return IDC_SIZENESW;
        default: return IDC_ARROW;
    }
}

}  // namespace

const char* CursorLook(HCURSOR Cursor) {
    const TCursors& C = Cursors();
    const uintptr_t V = reinterpret_cast<uintptr_t>(Cursor);
    return V >= 1 && V <= C.Looks.size() ? C.Looks[V - 1].c_str() : nullptr;
}

// ---- WM_SETCURSOR ----
// A disabled child's mouse input is its parent's: the first enabled ancestor is asked, with its
// own hit-test answer. Only a disabled top-level window answers HTERROR.
void SetCursorForInput(HWND Under, LRESULT Hit, UINT MouseMsg, TPoint Screen) {
    const TWindow* W = LookupWindow(Under);
    while (W && (W->Style & WS_DISABLED) && W->Parent) W = LookupWindow(W->Parent);
    if (!W) return;
    const HWND Wnd = W->Handle;
    LRESULT Code = Hit;
    if (W->Style & WS_DISABLED)
        Code = HTERROR;
    else if (Wnd != Under)
        Code = SendMessage(Wnd, WM_NCHITTEST, 0, MAKELPARAM(Screen.X, Screen.Y));
    SendMessage(Wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd), MAKELPARAM(int32_t(Code), int32_t(MouseMsg)));
}

LRESULT DefaultSetCursor(HWND Wnd, WPARAM WParam, LPARAM LParam) {
    const TWindow* W = LookupWindow(Wnd);
    if (!W) return FALSE;
    if (W->Parent && SendMessage(W->Parent, WM_SETCURSOR, WParam, LParam)) return TRUE;
    if (reinterpret_cast<HWND>(WParam) != Wnd) return FALSE;
    W = LookupWindow(Wnd);  // the parent's handler may have destroyed it
    if (!W) return FALSE;
    const LRESULT Hit = int16_t(LOWORD(uintptr_t(LParam)));
    if (Hit == HTCLIENT) {
        if (!W->Class->Info.hCursor) return FALSE;
        SetCursor(W->Class->Info.hCursor);
        return TRUE;
    }
    if (Hit == HTERROR && IsButtonDown(HIWORD(uintptr_t(LParam)))) MessageBeep(MB_OK);
    SetCursor(LoadCursor(nullptr, FrameCursor(Hit)));
    return TRUE;
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- loading ----
HCURSOR LoadCursor(HANDLE Instance, const char* CursorName) {
    if (Instance || !IS_INTRESOURCE(CursorName)) return nullptr;
    const WORD Id = WORD(reinterpret_cast<uintptr_t>(CursorName));
    for (const TPredefined& P : Predefined)
        if (P.Id == Id) return Shared(Cursors(), P.Look);
    return nullptr;
}

HCURSOR LoadThemeCursor(const char* Name) {
    if (!Name || IS_INTRESOURCE(Name) || !*Name) return nullptr;
    return Shared(Cursors(), Name);
}

// ---- the current cursor ----
HCURSOR SetCursor(HCURSOR Cursor) {
    if (Cursor && !CursorLook(Cursor)) return nullptr;
    TCursors& C = Cursors();
    const HCURSOR Old = C.Current;
    C.Current = Cursor;
    if (const HWND Top = PointerTopLevel()) Display().PointerChanged(Top, Cursor);
    return Old;
}

HCURSOR GetCursor() { return Cursors().Current; }

}  // namespace Windows
