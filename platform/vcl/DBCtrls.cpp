// Data-aware controls: the edit bound to a field, and its published list.
#include "platform/vcl/DBCtrls.h"

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Imm.h"

namespace Vcl {

namespace {

// A bound edit is named by its field's display label and takes no text while the field or the
// dataset refuses changes.
bool DBEditAccessibleInfo(TControl* Control, TAccessibleDataInfo& Info) {
    auto* E = dynamic_cast<TDBEdit*>(Control);
    if (!E) return false;
    Info.DisplayLabel = E->Field() ? E->Field()->DisplayLabel() : E->DataField();
    Info.ReadOnly = !E->DataLink()->CanModify();
    return true;
}
const bool DBEditAccessibleInfoRegistered = (RegisterAccessibleDataInfo(DBEditAccessibleInfo), true);

}  // namespace

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
    // Until the link is editing, the native edit takes no typing.
    TCustomEdit::SetReadOnly(true);
    FDataLink.SetControl(this);
    FDataLink.SetOnDataChange([this](TObject* S) { DataChange(S); });
    FDataLink.SetOnEditingChange([this](TObject* S) { EditingChange(S); });
    FDataLink.SetOnUpdateData([this](TObject* S) { UpdateData(S); });
    FDataLink.SetOnActiveChange([this](TObject* S) { ActiveChange(S); });
    FDataLink.SetOnFocusControl([this](TObject*) {
        if (CanFocus()) SetFocus();
    });
}

TDBEdit::~TDBEdit() {
    // Leaving the source must not call back into a control being destroyed.
    FDataLink.SetOnDataChange(nullptr);
    FDataLink.SetOnEditingChange(nullptr);
    FDataLink.SetOnUpdateData(nullptr);
    FDataLink.SetOnActiveChange(nullptr);
    FDataLink.SetOnFocusControl(nullptr);
    FDataLink.SetDataSource(nullptr);
}

void TDBEdit::SetDataSource(TDataSource* Value) {
    if (TDataSource* Old = FDataLink.DataSource()) Old->RemoveFreeNotification(this);
    FDataLink.SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TDBEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomMaskEdit::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataLink.DataSource()) FDataLink.SetDataSource(nullptr);
}

void TDBEdit::Loaded() {
    TCustomMaskEdit::Loaded();
    if (ComponentState().Contains(csDesigning)) DataChange(this);
}

void TDBEdit::ShowReadOnly() {
    TCustomEdit::SetReadOnly(!(FDataLink.Editing() && FDataLink.CanModify() && FNotEditable.empty()));
}

void TDBEdit::CheckTextEditable() const {
    if (!FNotEditable.empty()) throw EDatabaseError(FNotEditable);
}

namespace {

// Why Text cannot stand in an edit as it is ("" when it can); NULs become U+2400 for showing.
std::string TextProblem(const TField& F, std::string& Text) {
    const TDBValue& V = F.Value();
    if (V.Kind != TDBValue::vkText && V.Kind != TDBValue::vkBlob) return {};
    std::string Why;
    if (Text.find('\0') != std::string::npos) {
        Why = "Field '" + F.DisplayName() + "' holds a NUL character and cannot be edited as text";
        std::string Shown;
        for (char C : Text) Shown += C ? std::string(1, C) : std::string("\xE2\x90\x80");
        Text = std::move(Shown);
    }
    if (!IsValidUtf8(Text) && Why.empty())
        Why = "Field '" + F.DisplayName() + "' holds bytes that are not UTF-8 text and cannot be edited as text";
    return Why;
}

}  // namespace

void TDBEdit::DataChange(TObject* /*Sender*/) {
    if (TField* F = FDataLink.Field()) {
        SetEditMask(F->EditMask());
        // What the field can hold is what can be typed (a longer stored value still shows whole).
        if (!ComponentState().Contains(csDesigning) && F->MaxTextBytes() > 0 && MaxLength() == 0)
            SetMaxLength(F->MaxTextBytes());
        std::string Shown = FFocused && FDataLink.CanModify() ? F->Text() : F->DisplayText();
        FNotEditable = TextProblem(*F, Shown);
        SetText(Shown);
    } else {
        FNotEditable.clear();
        SetEditMask(std::string());
        SetText(ComponentState().Contains(csDesigning) ? Name() : std::string());
    }
    ShowReadOnly();
}

void TDBEdit::EditingChange(TObject* /*Sender*/) { ShowReadOnly(); }

void TDBEdit::ActiveChange(TObject* /*Sender*/) { ShowReadOnly(); }

void TDBEdit::UpdateData(TObject* /*Sender*/) {
    ValidateEdit();
    TField* F = FDataLink.Field();
    const std::string Text = this->Text();  // the mask's saved form
    // The field would cut it: the user's text is refused whole instead.
    if (const std::string Why = F->TextTooLong(Text); !Why.empty()) throw EDatabaseError(Why);
    F->SetText(Text);
}

void TDBEdit::Reset() {
    FDataLink.Reset();
    SelectAll();
}

bool TDBEdit::EditCanModify() {
    CheckTextEditable();
    return FDataLink.Edit();
}

void TDBEdit::Change() {
    FDataLink.Modified();
    TCustomMaskEdit::Change();
}

void TDBEdit::SetFocused(bool Value) {
    if (Value == FFocused) return;
    FFocused = Value;
    FDataLink.Reset();
}

void TDBEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    const bool Edits = Key == Windows::VK_DELETE || (Key == Windows::VK_INSERT && Shift.Contains(ssShift));
    if (Edits) CheckTextEditable();
    TCustomMaskEdit::KeyDown(Key, Shift);
    if (Edits) FDataLink.Edit();
}

void TDBEdit::KeyPress(uint32_t& Key) {
    if (Key >= 32 || Key == 8 || Key == 22 || Key == 24) CheckTextEditable();
    TCustomMaskEdit::KeyPress(Key);
    TField* F = FDataLink.Field();
    if (Key >= 32 && F && !F->IsValidChar(Key)) Key = 0;  // a character the field cannot hold
    switch (Key) {
        case 8:   // Backspace
        case 22:  // Ctrl+V
        case 24:  // Ctrl+X
            FDataLink.Edit();
            break;
        case 13:  // Enter: the text goes into the field; posting stays with the dataset or the user
            if (FDataLink.Editing()) {
                ValidateEdit();
                FDataLink.UpdateRecord();
            }
            Key = 0;
            break;
        case 27:  // Escape
            Reset();
            Key = 0;
            break;
        default:
            if (Key >= 32) FDataLink.Edit();
            break;
    }
}

void TDBEdit::CMEnter(TMessage& Message) {
    SetFocused(true);
    TCustomMaskEdit::CMEnter(Message);
}

void TDBEdit::CMExit(TMessage& Message) {
    try {
        FDataLink.UpdateRecord();
    } catch (...) {
        SelectAll();
        // Hidden or disabled, it cannot keep the focus: the field's refusal is still what is said.
        if (CanFocus()) SetFocus();
        throw;
    }
    SetFocused(false);
    TCustomMaskEdit::CMExit(Message);
}

void TDBEdit::WMPaint(TMessage& Message) { TCustomMaskEdit::WMPaint(Message); }

void TDBEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_CUT:
        case Windows::WM_PASTE:
        case Windows::WM_CLEAR:
        case Windows::WM_UNDO: WMEditCommand(Message); break;
        case Windows::WM_IME_STARTCOMPOSITION:
        case Windows::WM_IME_COMPOSITION:
        case Windows::WM_IME_ENDCOMPOSITION: WMImeComposition(Message); break;
        default: TCustomMaskEdit::Dispatch(Message); break;
    }
}

void TDBEdit::WMEditCommand(TMessage& Message) {
    CheckTextEditable();
    FDataLink.Edit();
    TCustomMaskEdit::Dispatch(Message);
}

void TDBEdit::WMImeComposition(TMessage& Message) {
    if (Message.Msg == Windows::WM_IME_STARTCOMPOSITION && FDataLink.CanModify() && FNotEditable.empty())
        TCustomEdit::SetReadOnly(false);
    if (Message.Msg == Windows::WM_IME_COMPOSITION && (Message.LParam & Windows::GCS_RESULTSTR)) {
        CheckTextEditable();
        FDataLink.Edit();
    }
    TCustomMaskEdit::Dispatch(Message);
    if (Message.Msg == Windows::WM_IME_ENDCOMPOSITION) ShowReadOnly();
}

void TDBEdit::WMContextMenu(TMessage& Message) {
    if (FDataLink.CanModify() && FNotEditable.empty()) TCustomEdit::SetReadOnly(false);
    try {
        TCustomMaskEdit::WMContextMenu(Message);
    } catch (...) {
        ShowReadOnly();
        throw;
    }
    ShowReadOnly();
}

// ---- published properties ----
namespace {

// The edit's list with the binding, declared whole (the masked edit's are protected): Tag,
// Left, Top, Width, Height, Cursor and Hint come first from the class library. Text is not
// published: it is the field's. Color and OnResize are not published: a data-aware edit's colour
// is the state's it shows. AutoSize came with host version 6, OnContextPopup with 5.
const TPublished<TDBEdit> DBEditProperties{
    DeclaredList,
    {
        {"Align", Inherited},
        {"Anchors", Inherited},
        {"AutoSelect", &TDBEdit::AutoSelect, &TDBEdit::SetAutoSelect, true},
#if QIV_HOST_VERSION >= 6
        {"AutoSize", &TDBEdit::AutoSize, &TDBEdit::SetAutoSize, true},
#endif
        {"BiDiMode", &TDBEdit::BiDiMode, &TDBEdit::SetBiDiMode, bdLeftToRight,
         Stored([](TCustomEdit* E) { return !E->ParentBiDiMode(); })},
        {"BorderStyle", &TDBEdit::BorderStyle, &TDBEdit::SetBorderStyle, bsSingle},
        {"CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase, ecNormal},
        {"Constraints", &TDBEdit::Constraints, &TDBEdit::SetConstraints},
        {"Ctl3D", Inherited},
        {"DataField", &TDBEdit::DataField, &TDBEdit::SetDataField},
        {"DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource},
        {"DragCursor", &TDBEdit::DragCursor, &TDBEdit::SetDragCursor, crDrag, TypeInfoCursor},
        {"DragKind", &TDBEdit::DragKind, &TDBEdit::SetDragKind, dkDrag},
        {"DragMode", &TDBEdit::DragMode, &TDBEdit::SetDragMode, dmManual},
        {"Enabled", Inherited},
        {"Font", Inherited},
        {"HideSelection", &TDBEdit::HideSelection, &TDBEdit::SetHideSelection, true},
        {"ImeMode", &TDBEdit::ImeMode, &TDBEdit::SetImeMode, imDontCare},
        {"ImeName", &TDBEdit::ImeName, &TDBEdit::SetImeName},
        {"MaxLength", &TDBEdit::MaxLength, &TDBEdit::SetMaxLength, 0},
        {"OEMConvert", &TDBEdit::OEMConvert, &TDBEdit::SetOEMConvert, false},
        {"ParentBiDiMode", &TDBEdit::ParentBiDiMode, &TDBEdit::SetParentBiDiMode, true},
        {"ParentColor", Inherited, false},
        {"ParentCtl3D", Inherited},
        {"ParentFont", Inherited},
        {"ParentShowHint", Inherited},
        {"PasswordChar", &TDBEdit::PasswordChar, &TDBEdit::SetPasswordChar, uint32_t(0), TypeInfoWideChar},
        {"PopupMenu", &TDBEdit::PopupMenu, &TDBEdit::SetPopupMenu},
        {"ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly, false},
        {"ShowHint", Inherited},
        {"TabOrder", Inherited},
        {"TabStop", Inherited, true},
        {"Visible", Inherited},
        {"OnChange", &TDBEdit::OnChange, &TDBEdit::SetOnChange},
        {"OnClick", Inherited},
#if QIV_HOST_VERSION >= 5
        {"OnContextPopup", &TDBEdit::OnContextPopup, &TDBEdit::SetOnContextPopup, EventType("TContextPopupEvent")},
#endif
        {"OnDblClick", Inherited},
        {"OnDragDrop", &TDBEdit::OnDragDrop, &TDBEdit::SetOnDragDrop, EventType("TDragDropEvent")},
        {"OnDragOver", &TDBEdit::OnDragOver, &TDBEdit::SetOnDragOver, EventType("TDragOverEvent")},
        {"OnEndDock", &TDBEdit::OnEndDock, &TDBEdit::SetOnEndDock, EventType("TEndDragEvent")},
        {"OnEndDrag", &TDBEdit::OnEndDrag, &TDBEdit::SetOnEndDrag, EventType("TEndDragEvent")},
        {"OnEnter", Inherited},
        {"OnExit", Inherited},
        {"OnKeyDown", Inherited},
        {"OnKeyPress", Inherited},
        {"OnKeyUp", Inherited},
        {"OnMouseDown", Inherited},
        {"OnMouseMove", Inherited},
        {"OnMouseUp", Inherited},
        {"OnStartDock", &TDBEdit::OnStartDock, &TDBEdit::SetOnStartDock, EventType("TStartDockEvent")},
        {"OnStartDrag", &TDBEdit::OnStartDrag, &TDBEdit::SetOnStartDrag, EventType("TStartDragEvent")},
    }};

const bool ClassesRegistered = [] {
    RegisterClass<TDBEdit>("TDBEdit");
    return true;
}();

}  // namespace
}  // namespace Vcl
