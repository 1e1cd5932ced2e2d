// The edit controls: TCustomEdit.
//
// Sections: TCustomEdit (life, window, editing, properties, messages,
// height) · published properties.
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

#include "platform/vcl/TypInfo.h"
#include "platform/win/Edit_p.h"

namespace Vcl {

using Windows::HWND;
using Windows::LPARAM;
using Windows::WPARAM;

namespace {
// The platform's thin border, SM_CYBORDER.
constexpr int32_t CYBorder = 1;
}  // namespace

// ---- TCustomEdit: life ----
// The native edit captures the mouse itself while it drags a selection.
TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = {csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    FWidth = 121;
    FHeight = 25;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

// The window goes first: its last messages still find this control whole.
TCustomEdit::~TCustomEdit() {
    DestroyHandle();
    if (FBrush) Windows::DeleteObject(FBrush);
}

void TCustomEdit::ChangeScale(int32_t M, int32_t D) {
    TWinControl::ChangeScale(M, D);
    if (M == D || M <= 0 || D <= 0) return;
    // The font has scaled too, maybe while the form is read, when nothing else refits.
    if (FAutoSize && FBorderStyle == bsSingle) AdjustHeight();
}

// ---- TCustomEdit: window ----
void TCustomEdit::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Windows::detail::RegisterEditClass();
    CreateSubClass(Params, Windows::detail::EditClassName);
    Params.Style |= Windows::ES_AUTOHSCROLL;
    Params.Style |= FAlignment == taRightJustify ? Windows::ES_RIGHT
                    : FAlignment == taCenter     ? Windows::ES_CENTER
                                                 : Windows::ES_LEFT;
    if (FReadOnly) Params.Style |= Windows::ES_READONLY;
    if (FCharCase == ecUpperCase) Params.Style |= Windows::ES_UPPERCASE;
    if (FCharCase == ecLowerCase) Params.Style |= Windows::ES_LOWERCASE;
    if (!FHideSelection) Params.Style |= Windows::ES_NOHIDESEL;
    if (FOEMConvert) Params.Style |= Windows::ES_OEMCONVERT;
    if (FNumbersOnly) Params.Style |= Windows::ES_NUMBER;
    // Right to left: the paragraph's direction, and unless told otherwise the alignment.
    if (FBiDiMode != bdLeftToRight) Params.ExStyle |= Windows::WS_EX_RTLREADING;
    if (FBiDiMode == bdRightToLeft) Params.ExStyle |= Windows::WS_EX_RIGHT;
    AddBorderStyle(Params, FBorderStyle);
}

// The text and the font came with the window; the rest is set on the native edit now.
void TCustomEdit::CreateWnd() {
    FCreating = true;
    try {
        TWinControl::CreateWnd();
    } catch (...) {
        FCreating = false;
        throw;
    }
    const HWND H = FHandle;
    Windows::SendMessage(H, Windows::EM_LIMITTEXT, WPARAM(FMaxLength), 0);
    Windows::SendMessage(H, Windows::EM_SETMODIFY, FModified, 0);
    if (FPasswordChar) Windows::SendMessage(H, Windows::EM_SETPASSWORDCHAR, FPasswordChar, 0);
    Windows::SendMessage(H, Windows::EM_SETSEL, WPARAM(FSelStart), LPARAM(FSelStart + FSelLength));
    FImeContext = nullptr;
    UpdateImeContext();
    FCreating = false;
    UpdateHeight();
}

void TCustomEdit::DestroyWnd() {
    if (FHandle) {
        Windows::DWORD S = 0, E = 0;
        Windows::SendMessage(FHandle, Windows::EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
        FSelStart = int32_t(S);
        FSelLength = int32_t(E - S);
        FModified = Windows::SendMessage(FHandle, Windows::EM_GETMODIFY, 0, 0) != 0;
    }
    TWinControl::DestroyWnd();
}

// ---- TCustomEdit: editing ----
void TCustomEdit::ClearSelection() { Windows::SendMessage(Handle(), Windows::WM_CLEAR, 0, 0); }

void TCustomEdit::CopyToClipboard() { Windows::SendMessage(Handle(), Windows::WM_COPY, 0, 0); }

void TCustomEdit::CutToClipboard() { Windows::SendMessage(Handle(), Windows::WM_CUT, 0, 0); }

void TCustomEdit::PasteFromClipboard() { Windows::SendMessage(Handle(), Windows::WM_PASTE, 0, 0); }

void TCustomEdit::Undo() { Windows::SendMessage(Handle(), Windows::WM_UNDO, 0, 0); }

void TCustomEdit::ClearUndo() {
    if (FHandle) Windows::SendMessage(FHandle, Windows::EM_EMPTYUNDOBUFFER, 0, 0);
}

bool TCustomEdit::CanUndo() { return FHandle && Windows::SendMessage(FHandle, Windows::EM_CANUNDO, 0, 0) != 0; }

void TCustomEdit::SelectAll() {
    if (FHandle) {
        Windows::SendMessage(FHandle, Windows::EM_SETSEL, 0, -1);
    } else {
        FSelStart = 0;
        FSelLength = GetTextLen();
    }
}

int32_t TCustomEdit::SelStart() {
    if (!FHandle) return FSelStart;
    Windows::DWORD S = 0;
    Windows::SendMessage(FHandle, Windows::EM_GETSEL, reinterpret_cast<WPARAM>(&S), 0);
    return int32_t(S);
}

void TCustomEdit::SetSelStart(int32_t Value) {
    Value = std::max(Value, 0);
    if (FHandle) {
        Windows::SendMessage(FHandle, Windows::EM_SETSEL, WPARAM(Value), LPARAM(Value));
    } else {
        FSelStart = Value;
        FSelLength = 0;
    }
}

int32_t TCustomEdit::SelLength() {
    if (!FHandle) return FSelLength;
    Windows::DWORD S = 0, E = 0;
    Windows::SendMessage(FHandle, Windows::EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    return int32_t(E - S);
}

void TCustomEdit::SetSelLength(int32_t Value) {
    Value = std::max(Value, 0);
    if (FHandle) {
        const int32_t S = SelStart();
        Windows::SendMessage(FHandle, Windows::EM_SETSEL, WPARAM(S), LPARAM(S + Value));
    } else {
        FSelLength = Value;
    }
}

std::string TCustomEdit::SelText() {
    const std::string T = Text();
    const size_t S = std::min(size_t(SelStart()), T.size());
    return T.substr(S, std::min(size_t(SelLength()), T.size() - S));
}

void TCustomEdit::SetSelText(const std::string& Value) {
    Windows::SendMessage(Handle(), Windows::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

bool TCustomEdit::Modified() {
    if (!FHandle) return FModified;
    return Windows::SendMessage(FHandle, Windows::EM_GETMODIFY, 0, 0) != 0;
}

void TCustomEdit::SetModified(bool Value) {
    if (FHandle)
        Windows::SendMessage(FHandle, Windows::EM_SETMODIFY, Value, 0);
    else
        FModified = Value;
}

// ---- TCustomEdit: properties ----
void TCustomEdit::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    UpdateHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    UpdateHeight();
    RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (FCharCase == Value) return;
    FCharCase = Value;
    RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool Value) {
    if (FHideSelection == Value) return;
    FHideSelection = Value;
    RecreateWnd();
}

void TCustomEdit::SetMaxLength(int32_t Value) {
    if (Value < 0) throw EInvalidOperation(Format(SNegativeMaxLength, {IntToStr(Value)}));
    FMaxLength = Value;
    if (FHandle) Windows::SendMessage(FHandle, Windows::EM_LIMITTEXT, WPARAM(FMaxLength), 0);
}

void TCustomEdit::SetOEMConvert(bool Value) {
    if (FOEMConvert == Value) return;
    FOEMConvert = Value;
    RecreateWnd();
}

void TCustomEdit::SetPasswordChar(uint32_t Value) {
    if (FPasswordChar == Value) return;
    FPasswordChar = Value;
    if (FHandle) {
        Windows::SendMessage(FHandle, Windows::EM_SETPASSWORDCHAR, Value, 0);
        Invalidate();
    }
}

void TCustomEdit::SetReadOnly(bool Value) {
    if (FReadOnly == Value) return;
    FReadOnly = Value;
    if (FHandle) Windows::SendMessage(FHandle, Windows::EM_SETREADONLY, Value, 0);
}

// The style bit changes in place, as the platform's edit reads it at each character.
void TCustomEdit::SetNumbersOnly(bool Value) {
    if (FNumbersOnly == Value) return;
    FNumbersOnly = Value;
    if (!FHandle) return;
    const auto Style = Windows::DWORD(Windows::GetWindowLong(FHandle, Windows::GWL_STYLE));
    Windows::SetWindowLong(FHandle, Windows::GWL_STYLE,
                           Windows::LONG(Value ? Style | Windows::ES_NUMBER : Style & ~Windows::ES_NUMBER));
}

void TCustomEdit::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

// ---- TCustomEdit: messages ----
void TCustomEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_COMMAND: CNCommand(Message); break;
        case CN_CTLCOLOREDIT:
        case CN_CTLCOLORSTATIC: CNCtlColor(Message); break;
        case Windows::WM_SETFOCUS:
            SetIme();
            TWinControl::Dispatch(Message);
            break;
        default: TWinControl::Dispatch(Message); break;
    }
}

void TCustomEdit::Change() {
    if (FOnChange) FOnChange(this);
}

void TCustomEdit::CNCommand(TMessage& Message) {
    if (Windows::HIWORD(Message.WParam) == Windows::EN_CHANGE && !FCreating) Change();
}

// Without a window no EN_CHANGE comes; the text set is the change.
void TCustomEdit::CMTextChanged(TMessage& Message) {
    TWinControl::CMTextChanged(Message);
    if (!FHandle && !ComponentState().Contains(csLoading)) Change();
}

void TCustomEdit::CNCtlColor(TMessage& Message) {
    const auto DC = reinterpret_cast<Windows::HDC>(Message.WParam);
    Windows::SetTextColor(DC, ColorToRGB(FFont->Color()));
    Windows::SetBkColor(DC, ColorToRGB(FColor));
    Message.Result = reinterpret_cast<intptr_t>(ColorBrush());
}

Windows::HBRUSH TCustomEdit::ColorBrush() {
    const Windows::COLORREF C = ColorToRGB(FColor);
    if (!FBrush || C != FBrushColor) {
        if (FBrush) Windows::DeleteObject(FBrush);
        FBrush = Windows::CreateSolidBrush(C);
        FBrushColor = C;
    }
    return FBrush;
}

// A multi-line edit keeps its caret where it was.
void TCustomEdit::CMEnter(TMessage& Message) {
    if (FAutoSelect && !FControlState.Contains(csLButtonDown) && FHandle &&
        !(Windows::GetWindowLong(FHandle, Windows::GWL_STYLE) & Windows::ES_MULTILINE))
        SelectAll();
    TWinControl::CMEnter(Message);
}

void TCustomEdit::CMFontChanged(TMessage& Message) {
    TWinControl::CMFontChanged(Message);
    UpdateHeight();
}

// The border is WS_EX_CLIENTEDGE or WS_BORDER by Ctl3D: a new window, a new height.
void TCustomEdit::CMCtl3DChanged(TMessage& Message) {
    if (FBorderStyle == bsSingle) {
        UpdateHeight();
        RecreateWnd();
    }
    TWinControl::CMCtl3DChanged(Message);
}

// ---- TCustomEdit: height ----
void TCustomEdit::UpdateHeight() {
    if (FAutoSize && FBorderStyle == bsSingle) {
        FControlStyle.Include(csFixedHeight);
        if (!ComponentState().Contains(csLoading)) AdjustHeight();
    } else {
        FControlStyle.Exclude(csFixedHeight);
    }
}

// One line of Font in its border: the font's cell height, a quarter of that (or of the stock
// font's, when smaller) as leading, two thin borders a side, and two pixels more for the
// sunken 3-D edge.
void TCustomEdit::AdjustHeight() {
    const Windows::HDC DC = Windows::GetDC(nullptr);
    Windows::TEXTMETRIC Stock{}, Own{};
    try {
        Windows::GetTextMetricsA(DC, &Stock);
        const Windows::HGDIOBJ Old = Windows::SelectObject(DC, FFont->Handle());
        Windows::GetTextMetricsA(DC, &Own);
        if (Old) Windows::SelectObject(DC, Old);
    } catch (...) {
        Windows::ReleaseDC(nullptr, DC);
        throw;
    }
    Windows::ReleaseDC(nullptr, DC);
    const int32_t Leading = std::min(Stock.tmHeight, Own.tmHeight) / 4;
    SetHeight(Own.tmHeight + Leading + 4 * CYBorder + (FCtl3D ? 2 : 0));
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

const TEnumType<TEditCharCase> EditCharCaseType{"TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}};
const TEnumType<TBiDiMode> BiDiModeType{
    "TBiDiMode", {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};
const TEnumType<TDragKind> DragKindType{"TDragKind", {"dkDrag", "dkDock"}};
const TEnumType<TDragMode> DragModeType{"TDragMode", {"dmManual", "dmAutomatic"}};
const TEnumType<TImeMode> ImeModeType{"TImeMode",
                                      {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira",
                                       "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"}};

// TCustomEdit publishes nothing of its own; TEdit publishes the standard list. An edit has a
// colour of its own and is a tab stop.
const TPublished<TEdit> EditProperties{
    {"ParentColor", Inherited, false},
    {"TabStop", Inherited, true},
    {"Alignment", &TEdit::Alignment, &TEdit::SetAlignment, taLeftJustify},
    {"AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect, true},
    {"AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize, true},
    {"BiDiMode", &TEdit::BiDiMode, &TEdit::SetBiDiMode, bdLeftToRight,
     Stored([](TCustomEdit* E) { return !E->ParentBiDiMode(); })},
    {"BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle, bsSingle},
    {"CharCase", &TEdit::CharCase, &TEdit::SetCharCase, ecNormal},
    {"Constraints", &TEdit::Constraints, &TEdit::SetConstraints},
    {"DragCursor", &TEdit::DragCursor, &TEdit::SetDragCursor, crDrag, TypeInfoCursor},
    {"DragKind", &TEdit::DragKind, &TEdit::SetDragKind, dkDrag},
    {"DragMode", &TEdit::DragMode, &TEdit::SetDragMode, dmManual},
    {"HideSelection", &TEdit::HideSelection, &TEdit::SetHideSelection, true},
    {"ImeMode", &TEdit::ImeMode, &TEdit::SetImeMode, imDontCare},
    {"ImeName", &TEdit::ImeName, &TEdit::SetImeName},
    {"MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0},
    {"OEMConvert", &TEdit::OEMConvert, &TEdit::SetOEMConvert, false},
    {"ParentBiDiMode", &TEdit::ParentBiDiMode, &TEdit::SetParentBiDiMode, true},
    {"NumbersOnly", &TEdit::NumbersOnly, &TEdit::SetNumbersOnly, false},
    {"PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar, uint32_t(0), TypeInfoWideChar},
    {"PopupMenu", &TEdit::PopupMenu, &TEdit::SetPopupMenu},
    {"ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false},
    {"Text", &TEdit::Text, &TEdit::SetText},
    {"TextHint", &TEdit::TextHint, &TEdit::SetTextHint},
    {"OnChange", &TEdit::OnChange, &TEdit::SetOnChange},
};

const bool ClassesRegistered = [] {
    RegisterClass<TEdit>("TEdit");
    return true;
}();

}  // namespace
}  // namespace Vcl
