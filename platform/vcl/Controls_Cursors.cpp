// Controls: the mouse cursor a control shows, its name in form files, and the answer to
// WM_SETCURSOR.
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

const TTypeInfo* TypeInfoCursor() {
    // The first name of a value is the one written.
    static const TIntegerType Info{"TCursor", INT16_MIN, INT16_MAX, {
        {crDefault, "crDefault"}, {crNone, "crNone"}, {crArrow, "crArrow"}, {crCross, "crCross"},
        {crIBeam, "crIBeam"}, {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"}, {crSizeNWSE, "crSizeNWSE"},
        {crSizeWE, "crSizeWE"}, {crUpArrow, "crUpArrow"}, {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
        {crNoDrop, "crNoDrop"}, {crHSplit, "crHSplit"}, {crVSplit, "crVSplit"}, {crMultiDrag, "crMultiDrag"},
        {crSQLWait, "crSQLWait"}, {crNo, "crNo"}, {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
        {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"}, {crSize, "crSize"},
    }};
    return &Info;
}

void TControl::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::CMCursorChanged(TMessage& /*Message*/) {
    if (Windows::GetCapture()) return;
    Windows::TPoint P;
    Windows::GetCursorPos(&P);
    if (FindDragTarget(P, false) != this) return;
    auto* Self = dynamic_cast<TWinControl*>(this);
    TWinControl* Owner = Self ? Self : FParent;
    if (!Owner || !Owner->HandleAllocated()) return;
    const Windows::HWND Wnd = Owner->Handle();
    Windows::SendMessage(Wnd, Windows::WM_SETCURSOR, reinterpret_cast<Windows::WPARAM>(Wnd),
                         Windows::MAKELPARAM(int32_t(Windows::HTCLIENT), int32_t(Windows::WM_MOUSEMOVE)));
}

void TWinControl::WMSetCursor(TMessage& Message) {
    const TWMSetCursor M(Message);
    if (M.CursorWnd() == FHandle && FHandle && M.HitTest() == Windows::HTCLIENT) {
        // At design time every control shows the arrow, whatever it would show running.
        const auto Own = [](const TControl* C) { return C->ComponentState().Contains(csDesigning) ? crArrow : C->Cursor(); };
        TCursor C = Screen->Cursor();
        if (C == crDefault) {
            Windows::TPoint P;
            Windows::GetCursorPos(&P);
            if (TControl* Child = ControlAtPos(ScreenToClient(P), false)) C = Own(Child);
            if (C == crDefault) C = Own(this);
        }
        if (C != crDefault) {
            Windows::SetCursor(Screen->Cursors(C));
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

}  // namespace Vcl
