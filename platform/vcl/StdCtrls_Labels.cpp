// TCustomLabel and TLabel: text drawn on the parent, sized to it, with an accelerator that
// moves the focus to another control.
//
// Sections: accelerators · TCustomLabel · drawing · published properties.
#include <algorithm>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Utf8.h"

namespace Vcl {

using Windows::TRect;
using Windows::UINT;

// ---- accelerators ----
namespace {

char32_t FoldCase(char32_t C) { return C >= U'a' && C <= U'z' ? C - U'a' + U'A' : C; }

// The code point at Pos, which moves past it; U+FFFD for an ill-formed part.
char32_t CodePointAt(const std::string& S, size_t& Pos) {
    const int N = Windows::Utf8SequenceLength(S.data() + Pos, S.size() - Pos);
    if (N <= 0) {
        Pos += size_t(-N);
        return 0xFFFD;
    }
    char32_t C = N == 1 ? uint8_t(S[Pos]) : char32_t(uint8_t(S[Pos]) & (0x7F >> N));
    for (int K = 1; K < N; ++K) C = C << 6 | (uint8_t(S[Pos + size_t(K)]) & 0x3F);
    Pos += size_t(N);
    return C;
}

// The character after the first '&' that is not part of "&&"; 0 when there is none.
char32_t HotKey(const std::string& Text) {
    for (size_t Pos = 0; Pos < Text.size();) {
        if (CodePointAt(Text, Pos) != U'&' || Pos >= Text.size()) continue;
        size_t Next = Pos;
        const char32_t After = CodePointAt(Text, Next);
        if (After != U'&') return After;
        Pos = Next;  // "&&": a plain '&'
    }
    return 0;
}

// Drops the last code point.
void DropLast(std::string& S) {
    size_t E = S.size() - 1;
    while (E > 0 && (uint8_t(S[E]) & 0xC0) == 0x80) --E;
    S.erase(E);
}

}  // namespace

bool IsAccel(uint32_t Key, const std::string& Text) {
    const char32_t H = HotKey(Text);
    return H != 0 && FoldCase(H) == FoldCase(char32_t(Key));
}

// ---- TCustomLabel ----
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_DIALOGCHAR: CMDialogChar(Message); break;
        default: TGraphicControl::Dispatch(Message); break;
    }
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition Value) {
    if (FEllipsisPosition == Value) return;
    FEllipsisPosition = Value;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == static_cast<TComponent*>(FFocusControl)) FFocusControl = nullptr;
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool Value) {
    if (Transparent() == Value) return;
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

std::string TCustomLabel::GetLabelText() { return Caption(); }

// Not while loading: the bounds a form file gives were measured with the designer's font and are
// what the file is written back with.
void TCustomLabel::AdjustBounds() {
    if (!FAutoSize || FEndingLoad || ComponentState().Contains(csReading) || ComponentState().Contains(csLoading))
        return;
    const Windows::HDC DC = Windows::GetDC(nullptr);
    if (!DC) return;
    TRect R = ClientRect();
    {
        TCanvasPaintBinding Bind(Canvas(), DC);
        DoDrawText(R, Windows::DT_EXPANDTABS | Windows::DT_CALCRECT | (FWordWrap ? Windows::DT_WORDBREAK : 0));
    }
    Windows::ReleaseDC(nullptr, DC);
    int32_t X = FLeft;
    if (FAlignment == taRightJustify) X = SaturatedCoord(int64_t(X) + FWidth - R.Right);
    SetBounds(X, FTop, R.Right, R.Bottom);
}

// Loading ends with the parent's font handed down again: the bounds the file gave stay then too.
void TCustomLabel::Loaded() {
    FEndingLoad = true;
    try {
        TGraphicControl::Loaded();
    } catch (...) {
        FEndingLoad = false;
        throw;
    }
    FEndingLoad = false;
}

void TCustomLabel::CMTextChanged(TMessage& Message) {
    TGraphicControl::CMTextChanged(Message);
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& Message) {
    TGraphicControl::CMFontChanged(Message);
    AdjustBounds();
}

void TCustomLabel::CMMouseEnter(TMessage& Message) {
    TGraphicControl::CMMouseEnter(Message);
    if (FOnMouseEnter) FOnMouseEnter(this);
}

void TCustomLabel::CMMouseLeave(TMessage& Message) {
    TGraphicControl::CMMouseLeave(Message);
    if (FOnMouseLeave) FOnMouseLeave(this);
}

void TCustomLabel::CMDialogChar(TMessage& Message) {
    if (!FFocusControl || !Enabled() || !FShowAccelChar || !IsAccel(uint32_t(Message.WParam), Caption())) return;
    if (!FFocusControl->CanFocus()) return;
    FFocusControl->SetFocus();
    Message.Result = 1;
}

// ---- drawing ----
void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
    std::string Text = GetLabelText();
    const bool Measuring = Flags & Windows::DT_CALCRECT;
    // An empty caption (or a lone accelerator mark) still measures one line high.
    if (Measuring && (Text.empty() || (FShowAccelChar && Text == "&"))) Text += ' ';
    if (!FShowAccelChar) Flags |= Windows::DT_NOPREFIX;
    TCanvas* C = Canvas();
    C->SetFont(Font());
    if (!Measuring && FEllipsisPosition != epNone && !FAutoSize) {
        static constexpr UINT Ellipses[] = {0, Windows::DT_PATH_ELLIPSIS, Windows::DT_END_ELLIPSIS,
                                            Windows::DT_WORD_ELLIPSIS};
        Flags = (Flags & ~Windows::DT_EXPANDTABS) | Ellipses[FEllipsisPosition];
        if (FWordWrap && FEllipsisPosition != epPathEllipsis) {
            // Wrapped: characters go from the end until the rest and "..." fit in the height.
            const std::string Full = Text;
            const int32_t Room = ClientHeight();
            const int32_t Dots = C->TextWidth("...");
            auto Fits = [&](const std::string& S) {
                TRect R = Rect;
                R.Right -= Dots;
                C->TextRect(R, S, Flags | Windows::DT_CALCRECT);
                return R.Height() <= Room;
            };
            while (!Text.empty() && !Fits(Text)) DropLast(Text);
            // Spaces before the dots would let them break onto a line of their own.
            if (Text != Full) Text.erase(Text.find_last_not_of(' ') + 1).append("...");
        }
    }
    if (Enabled() || Measuring) {
        C->TextRect(Rect, Text, Flags);
        return;
    }
    // Disabled: embossed, a highlight copy one pixel down and right under the shadow-coloured text.
    TRect Lit{Rect.Left + 1, Rect.Top + 1, Rect.Right + 1, Rect.Bottom + 1};
    C->Font()->SetColor(clBtnHighlight);
    C->TextRect(Lit, Text, Flags);
    C->Font()->SetColor(clBtnShadow);
    C->TextRect(Rect, Text, Flags);
}

void TCustomLabel::Paint() {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    if (!Transparent()) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
    }
    C->Brush()->SetStyle(bsClear);
    static constexpr UINT Alignments[] = {Windows::DT_LEFT, Windows::DT_RIGHT, Windows::DT_CENTER};
    const UINT Style = Windows::DT_EXPANDTABS | (FWordWrap ? Windows::DT_WORDBREAK : 0) | Alignments[FAlignment];
    if (FLayout != tlTop) {
        TRect Calc = R;
        DoDrawText(Calc, Style | Windows::DT_CALCRECT);
        const int64_t Free = int64_t(R.Bottom) - Calc.Bottom;
        const int64_t Down = FLayout == tlBottom ? Free : Free / 2;
        R.Top = SaturatedCoord(R.Top + Down);
        R.Bottom = SaturatedCoord(R.Bottom + Down);
    }
    DoDrawText(R, Style);
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

const TEnumType<TTextLayout> TextLayoutType{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};
const TEnumType<TEllipsisPosition> EllipsisPositionType{
    "TEllipsisPosition", {"epNone", "epPathEllipsis", "epEndEllipsis", "epWordEllipsis"}};

// In the platform's order.
const TPublished<TLabel> LabelProperties{DeclaredList, {
    {"Align", Inherited},
    {"Alignment", &TLabel::Alignment, &TLabel::SetAlignment, taLeftJustify},
    {"Anchors", Inherited},
    {"AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true},
    {"Caption", &TLabel::Caption, &TLabel::SetCaption},
    {"Color", Inherited},
    {"Constraints", &TLabel::Constraints, &TLabel::SetConstraints},
    {"EllipsisPosition", &TLabel::EllipsisPosition, &TLabel::SetEllipsisPosition, epNone},
    {"Enabled", Inherited},
    {"FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl},
    {"Font", Inherited},
    {"ParentColor", Inherited},
    {"ParentFont", Inherited},
    {"ParentShowHint", Inherited},
    {"PopupMenu", &TLabel::PopupMenu, &TLabel::SetPopupMenu},
    {"ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar, true},
    {"ShowHint", Inherited},
    {"Transparent", &TLabel::Transparent, &TLabel::SetTransparent, false},
    {"Layout", &TLabel::Layout, &TLabel::SetLayout, tlTop},
    {"Visible", Inherited},
    {"WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, false},
    {"OnClick", Inherited},
    {"OnContextPopup", &TLabel::OnContextPopup, &TLabel::SetOnContextPopup, EventType("TContextPopupEvent")},
    {"OnDblClick", Inherited},
    {"OnDragDrop", &TLabel::OnDragDrop, &TLabel::SetOnDragDrop, EventType("TDragDropEvent")},
    {"OnDragOver", &TLabel::OnDragOver, &TLabel::SetOnDragOver, EventType("TDragOverEvent")},
    {"OnEndDock", &TLabel::OnEndDock, &TLabel::SetOnEndDock, EventType("TEndDragEvent")},
    {"OnEndDrag", &TLabel::OnEndDrag, &TLabel::SetOnEndDrag, EventType("TEndDragEvent")},
    {"OnMouseDown", Inherited},
    {"OnMouseMove", Inherited},
    {"OnMouseUp", Inherited},
    {"OnMouseEnter", &TLabel::OnMouseEnter, &TLabel::SetOnMouseEnter},
    {"OnMouseLeave", &TLabel::OnMouseLeave, &TLabel::SetOnMouseLeave},
    {"OnStartDock", &TLabel::OnStartDock, &TLabel::SetOnStartDock, EventType("TStartDockEvent")},
    {"OnStartDrag", &TLabel::OnStartDrag, &TLabel::SetOnStartDrag, EventType("TStartDragEvent")},
}};

const bool ClassesRegistered = [] {
    RegisterClass<TLabel>("TLabel");
    return true;
}();

}  // namespace
}  // namespace Vcl
