// Data-aware controls: the edit bound to a field, and its published list.
#include "platform/vcl/DBCtrls.h"

#include "platform/vcl/TypInfo.h"

namespace Vcl {

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
    // Until the link is editing, the native edit takes no typing.
    TCustomEdit::SetReadOnly(true);
    FDataLink.SetControl(this);
    FDataLink.SetOnDataChange([this](TObject* S) { DataChange(S); });
    FDataLink.SetOnEditingChange([this](TObject* S) { EditingChange(S); });
    FDataLink.SetOnUpdateData([this](TObject* S) { UpdateData(S); });
    FDataLink.SetOnActiveChange([this](TObject* S) { ActiveChange(S); });
}

TDBEdit::~TDBEdit() {
    // Leaving the source must not call back into a control being destroyed.
    FDataLink.SetOnDataChange(nullptr);
    FDataLink.SetOnEditingChange(nullptr);
    FDataLink.SetOnUpdateData(nullptr);
    FDataLink.SetOnActiveChange(nullptr);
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

void TDBEdit::ShowReadOnly() { TCustomEdit::SetReadOnly(!(FDataLink.Editing() && FDataLink.CanModify())); }

void TDBEdit::DataChange(TObject* /*Sender*/) {
    if (TField* F = FDataLink.Field()) {
        SetEditMask(F->EditMask());
        SetText(FFocused && FDataLink.CanModify() ? F->Text() : F->DisplayText());
    } else {
        SetEditMask(std::string());
        SetText(ComponentState().Contains(csDesigning) ? Name() : std::string());
    }
}

void TDBEdit::EditingChange(TObject* /*Sender*/) { ShowReadOnly(); }

void TDBEdit::ActiveChange(TObject* /*Sender*/) { ShowReadOnly(); }

void TDBEdit::UpdateData(TObject* /*Sender*/) {
    ValidateEdit();
    FDataLink.Field()->SetText(EditText());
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
    TCustomMaskEdit::KeyDown(Key, Shift);
    if (Key == Windows::VK_DELETE || (Key == Windows::VK_INSERT && Shift.Contains(ssShift))) FDataLink.Edit();
}

void TDBEdit::KeyPress(uint32_t& Key) {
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
            FDataLink.Reset();
            SelectAll();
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
        SetFocus();
        throw;
    }
    SetFocused(false);
    TCustomMaskEdit::CMExit(Message);
}

void TDBEdit::WMPaint(TMessage& Message) { TCustomMaskEdit::WMPaint(Message); }

// ---- published properties ----
namespace {

// The edit's list with the binding; Text is not published: it is the field's.
const TPublished<TDBEdit> DBEditProperties{
    {"ParentColor", Inherited, false},
    {"TabStop", Inherited, true},
    {"AutoSelect", &TDBEdit::AutoSelect, &TDBEdit::SetAutoSelect, true},
    {"AutoSize", &TDBEdit::AutoSize, &TDBEdit::SetAutoSize, true},
    {"BiDiMode", &TDBEdit::BiDiMode, &TDBEdit::SetBiDiMode, bdLeftToRight,
     Stored([](TCustomEdit* E) { return !E->ParentBiDiMode(); })},
    {"BorderStyle", &TDBEdit::BorderStyle, &TDBEdit::SetBorderStyle, bsSingle},
    {"CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase, ecNormal},
    {"Constraints", &TDBEdit::Constraints, &TDBEdit::SetConstraints},
    {"DataField", &TDBEdit::DataField, &TDBEdit::SetDataField},
    {"DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource},
    {"DragCursor", &TDBEdit::DragCursor, &TDBEdit::SetDragCursor, crDrag},
    {"DragKind", &TDBEdit::DragKind, &TDBEdit::SetDragKind, dkDrag},
    {"DragMode", &TDBEdit::DragMode, &TDBEdit::SetDragMode, dmManual},
    {"HideSelection", &TDBEdit::HideSelection, &TDBEdit::SetHideSelection, true},
    {"ImeMode", &TDBEdit::ImeMode, &TDBEdit::SetImeMode, imDontCare},
    {"ImeName", &TDBEdit::ImeName, &TDBEdit::SetImeName},
    {"MaxLength", &TDBEdit::MaxLength, &TDBEdit::SetMaxLength, 0},
    {"OEMConvert", &TDBEdit::OEMConvert, &TDBEdit::SetOEMConvert, false},
    {"ParentBiDiMode", &TDBEdit::ParentBiDiMode, &TDBEdit::SetParentBiDiMode, true},
    {"PasswordChar", &TDBEdit::PasswordChar, &TDBEdit::SetPasswordChar, uint32_t(0)},
    {"PopupMenu", &TDBEdit::PopupMenu, &TDBEdit::SetPopupMenu},
    {"ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly, false},
    {"OnChange", &TDBEdit::OnChange, &TDBEdit::SetOnChange},
};

const bool ClassesRegistered = [] {
    RegisterClass<TDBEdit>("TDBEdit");
    return true;
}();

}  // namespace
}  // namespace Vcl
