// The radio group: a frame of radio buttons made from Items.
//
// Sections: the group's buttons · TCustomRadioGroup (items, layout, messages, painting) ·
// published properties.
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

#include "platform/vcl/TypInfo.h"
#include "platform/win/Button_p.h"

namespace Vcl {

// ---- the group's buttons ----
// Owned by the group, so the form file never holds them; a check tells the group.
class TGroupButton : public TRadioButton {
    VCL_CLASS(TGroupButton)
public:
    // The group is passed as owner, so it frees the button along with its other components.
    // Following the parent's font and colour carries a change on the group over to its buttons.
    TGroupButton(TCustomRadioGroup* AGroup) : TRadioButton(AGroup), FGroup(AGroup) {
        SetParentFont(true);
        SetParentColor(true);
    }
    void Click() override {
        // The group is told first, so FItemIndex already names this button when the inherited
        // click runs.
        FGroup->ButtonClicked(this);
        TRadioButton::Click();
    }

private:
    TCustomRadioGroup* FGroup;
};

// ---- TCustomRadioGroup: items ----
TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomControl(AOwner), FItems(new TStringList) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 185;
    FHeight = 105;
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // The window goes while FItems still exists: a message handled during the teardown may lead to
    // UpdateButtons, which reads FItems.
    DestroyHandle();
    delete FItems;
}

void TCustomRadioGroup::SetItems(TStrings* Value) {
    FItems->Assign(Value);
    UpdateButtons();
}

TRadioButton* TCustomRadioGroup::Buttons(int Index) {
    UpdateButtons();
    if (Index < 0 || Index >= int(FButtons.size())) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
    return FButtons[size_t(Index)];
}

int TCustomRadioGroup::ItemIndex() {
    // While loading, Items may still be unread, and UpdateButtons would turn an index past the
    // current count into -1, losing the value Loaded has to check.
    if (!ComponentState().Contains(csLoading)) UpdateButtons();
    return FItemIndex;
}

// Read before Items in a form file: it waits for them there.
void TCustomRadioGroup::SetItemIndex(int Value) {
    if (ComponentState().Contains(csLoading)) {
        FItemIndex = Value;
        return;
    }
    UpdateButtons();
    // With 3 items, 7 becomes 2 and -5 becomes -1; with no items both bounds are -1, so nothing is
    // checked.
    Value = std::clamp(Value, -1, int(FButtons.size()) - 1);
    if (Value == FItemIndex) return;
    // The old index is a valid position here, because UpdateButtons has reset one past the end to
    // -1.
    if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(false);
    FItemIndex = Value;
    if (Value >= 0) FButtons[size_t(Value)]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(int Value) {
    // The lower bound also protects ArrangeButtons, which divides by FColumns.
    if (Value < 1 || Value > 16) throw EInvalidOperation(Format(SInvalidColumns, {IntToStr(Value)}));
    if (FColumns == Value) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

// A form file's ItemIndex must name one of its Items (or none): it is not moved silently.
void TCustomRadioGroup::Loaded() {
    TCustomControl::Loaded();
    // The index is set aside and replaced by -1 because UpdateButtons would quietly reset one that
    // is too large, and the range check below could then no longer report it.
    const int Wanted = FItemIndex;
    FItemIndex = -1;
    UpdateButtons();
    if (Wanted < -1 || Wanted >= int(FButtons.size()))
        throw EInvalidOperation(Format(SItemIndexRange, {IntToStr(Wanted), IntToStr(int(FButtons.size()))}));
    // With the flag up, the UpdateButtons call inside SetItemIndex returns at once and
    // ButtonClicked ignores the buttons, so reading a form does not count as a user's click.
    FUpdating = true;
    SetItemIndex(Wanted);
    FUpdating = false;
}

void TCustomRadioGroup::UpdateButtons() {
    // Creating, captioning and checking buttons can lead back here or to ButtonClicked; the flag
    // makes both return, so the list is not changed in the middle of a pass.
    if (FUpdating) return;
    FUpdating = true;
    const int N = FItems->Count();
    bool Changed = int(FButtons.size()) != N;
    // Surplus buttons go from the end, so the remaining ones keep their positions and only their
    // captions need comparing.
    while (int(FButtons.size()) > N) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    while (int(FButtons.size()) < N) {
        auto* B = new TGroupButton(this);
        B->SetParent(this);
        FButtons.push_back(B);
    }
    for (int I = 0; I < N; ++I) {
        TGroupButton* B = FButtons[size_t(I)];
        if (B->Caption() != FItems->Strings(I)) {
            B->SetCaption(FItems->Strings(I));
            Changed = true;
        }
        B->SetEnabled(FEnabled);
    }
    // When Items has shrunk past the checked one, nothing is checked any more: index 4 with 3
    // items left becomes -1, not 2 as SetItemIndex would make it.
    if (FItemIndex >= N) FItemIndex = -1;
    for (int I = 0; I < N; ++I) FButtons[size_t(I)]->SetChecked(I == FItemIndex);
    // Placing waits for a changed count or caption, so the frequent calls from ItemIndex and Paint
    // do not move the buttons each time.
    if (Changed) ArrangeButtons();
    FUpdating = false;
}

void TCustomRadioGroup::ButtonClicked(TGroupButton* Button) {
    if (FUpdating) return;
    // The position in FButtons equals the item's index, since UpdateButtons keeps one button per
    // item in the same order.
    const auto It = std::find(FButtons.begin(), FButtons.end(), Button);
    if (It == FButtons.end()) return;
    FItemIndex = int(It - FButtons.begin());
    Click();
}

// ---- TCustomRadioGroup: layout ----
int32_t TCustomRadioGroup::CaptionHeight() {
    // The screen's DC is used, so the font can be measured before the group has a window. The old
    // font is put back before the DC is released.
    const Windows::HDC DC = Windows::GetDC(nullptr);
    Windows::TEXTMETRIC M{};
    const Windows::HGDIOBJ Old = Windows::SelectObject(DC, FFont->Handle());
    Windows::GetTextMetricsA(DC, &M);
    if (Old) Windows::SelectObject(DC, Old);
    Windows::ReleaseDC(nullptr, DC);
    return M.tmHeight;
}

// Below the caption line, the buttons fill the columns top to bottom, each cell as wide as a
// column and as high as the room shared by the rows; what the rows leave over is split above
// and below them.
void TCustomRadioGroup::ArrangeButtons() {
    // An empty list would make PerColumn 0, and the divisions below would fail.
    if (FButtons.empty()) return;
    const int32_t Text = CaptionHeight();
    // Rounded up, so the last column takes the shortfall: 5 buttons in 2 columns give (5 + 1) / 2
    // = 3 per column, three in the first and two in the second.
    const int PerColumn = (int(FButtons.size()) + FColumns - 1) / FColumns;
    const int32_t Cell = std::max<int32_t>((FWidth - 10) / FColumns, 0);
    const int32_t Room = std::max<int32_t>(FHeight - Text - 5, 0);
    const int32_t Row = Room / PerColumn;
    const int32_t Top = Text + 1 + (Room % PerColumn) / 2;
    for (size_t I = 0; I < FButtons.size(); ++I) {
        const int Col = int(I) / PerColumn, Line = int(I) % PerColumn;
        FButtons[I]->SetBounds(8 + Col * Cell, Top + Line * Row, std::max<int32_t>(Cell - 8, 0), Row);
    }
}

void TCustomRadioGroup::Resize() {
    ArrangeButtons();
    TCustomControl::Resize();
}

// ---- TCustomRadioGroup: messages ----
void TCustomRadioGroup::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    // The caption line takes its height from the font, so the room left for the buttons changes
    // with it.
    ArrangeButtons();
}

void TCustomRadioGroup::CMEnabledChanged(TMessage& Message) {
    TCustomControl::CMEnabledChanged(Message);
    for (TGroupButton* B : FButtons) B->SetEnabled(FEnabled);
}

void TCustomRadioGroup::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    // Paint draws the caption itself, so new text needs a repaint; its height depends on the font
    // alone, so the buttons stay put.
    Invalidate();
}

// ---- TCustomRadioGroup: painting ----
void TCustomRadioGroup::Paint() {
    // Code may have changed the strings of Items directly, without SetItems; painting brings the
    // buttons up to date.
    UpdateButtons();
    TCanvas* C = Canvas();
    C->Brush()->SetColor(FColor);
    C->FillRect(ClientRect());
    const Windows::HDC DC = C->Handle();
    Windows::SelectObject(DC, FFont->Handle());
    Windows::SetTextColor(DC, ColorToRGB(FFont->Color()));
    const Windows::HBRUSH Back = Windows::CreateSolidBrush(ColorToRGB(FColor));
    Windows::detail::DrawGroupFrame(DC, Caption(), ClientRect(), Back, FEnabled);
    Windows::DeleteObject(Back);
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// The defaults given for Columns and ItemIndex repeat the initial values of FColumns and
// FItemIndex in the class; change them together.
const TPublished<TRadioGroup> RadioGroupProperties{
    DeclaredList,
    {
        {"Align", Inherited},
        {"Anchors", Inherited},
        {"Caption", &TRadioGroup::Caption, &TRadioGroup::SetCaption},
        {"Color", Inherited},
        {"Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns, 1},
        {"Constraints", &TRadioGroup::Constraints, &TRadioGroup::SetConstraints},
        {"Ctl3D", Inherited},
        {"Enabled", Inherited},
        {"Font", Inherited},
        {"ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex, -1},
        {"Items", &TRadioGroup::Items, &TRadioGroup::SetItems},
        {"ParentColor", Inherited},
        {"ParentCtl3D", Inherited},
        {"ParentFont", Inherited},
        {"ParentShowHint", Inherited},
        {"PopupMenu", &TRadioGroup::PopupMenu, &TRadioGroup::SetPopupMenu},
        {"ShowHint", Inherited},
        {"TabOrder", Inherited},
        {"TabStop", Inherited},
        {"Visible", Inherited},
        {"OnClick", Inherited},
        {"OnContextPopup", &TRadioGroup::OnContextPopup, &TRadioGroup::SetOnContextPopup,
         EventType("TContextPopupEvent")},
        {"OnDragDrop", &TRadioGroup::OnDragDrop, &TRadioGroup::SetOnDragDrop, EventType("TDragDropEvent")},
        {"OnDragOver", &TRadioGroup::OnDragOver, &TRadioGroup::SetOnDragOver, EventType("TDragOverEvent")},
        {"OnEndDock", &TRadioGroup::OnEndDock, &TRadioGroup::SetOnEndDock, EventType("TEndDragEvent")},
        {"OnEndDrag", &TRadioGroup::OnEndDrag, &TRadioGroup::SetOnEndDrag, EventType("TEndDragEvent")},
        {"OnEnter", Inherited},
        {"OnExit", Inherited},
        {"OnStartDock", &TRadioGroup::OnStartDock, &TRadioGroup::SetOnStartDock, EventType("TStartDockEvent")},
        {"OnStartDrag", &TRadioGroup::OnStartDrag, &TRadioGroup::SetOnStartDrag, EventType("TStartDragEvent")},
    }};

// The variable exists for its initializer, which registers the class during static initialization.
const bool ClassesRegistered = [] {
    RegisterClass<TRadioGroup>("TRadioGroup");
    return true;
}();

}  // namespace
}  // namespace Vcl
