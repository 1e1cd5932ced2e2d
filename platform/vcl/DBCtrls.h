// Class-library stand-in: data-aware controls.
//
// TDBEdit shows one field of the current row: its display text while unfocused, its edit text
// while focused. Typing puts the dataset into dsEdit; leaving the control or pressing Enter
// writes the text into the field (posting is the dataset's or the user's business); Escape
// brings the field's value back. The field is written only when the user changed the text, and
// a value the edit cannot hold exactly (a NUL character, bytes that are not UTF-8) is shown but
// not edited: trying says why. A string field's size limits what can be typed. Cut, Paste,
// Delete and Undo (the context menu's commands) put the dataset into edit mode as typing does;
// the context menu offers them as far as the field and the dataset allow changes.
#pragma once

#include <string>

#include "platform/vcl/DB.h"
#include "platform/vcl/Mask.h"

namespace Vcl {

class TDBEdit : public TCustomMaskEdit {
    VCL_CLASS(TDBEdit)
public:
    explicit TDBEdit(TComponent* AOwner);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* Value);
    const std::string& DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const std::string& Value) { FDataLink.SetFieldName(Value); }
    TField* Field() const { return FDataLink.Field(); }
    // The control's own setting; the field or the dataset may refuse changes as well.
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink.SetReadOnly(Value); }
    TFieldDataLink* DataLink() { return &FDataLink; }
    void Loaded() override;
    // Escape: the field's value again, all selected.
    void Reset() override;
    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(uint32_t& Key) override;
    void Change() override;
    // A masked change asks here first: it puts the dataset into edit mode.
    bool EditCanModify() override;

    // Shows the edit text, then the inherited handling.
    void CMEnter(TMessage& Message) override;
    // Writes the text into the field; when the field refuses it the focus stays.
    void CMExit(TMessage& Message) override;
    // Painted through the native edit: the inherited handling.
    void WMPaint(TMessage& Message) override;
    // The native edit is read-only until the link edits; while its context menu is up it is as
    // writable as the field and the dataset let it be, so that the menu offers what they allow.
    void WMContextMenu(TMessage& Message) override;

private:
    void DataChange(TObject* Sender);
    void EditingChange(TObject* Sender);
    void UpdateData(TObject* Sender);
    void ActiveChange(TObject* Sender);
    void SetFocused(bool Value);
    void ShowReadOnly();
    // WM_CUT, WM_PASTE, WM_CLEAR and WM_UNDO: into edit mode first, then the inherited handling.
    void WMEditCommand(TMessage& Message);
    // Input methods: a field that can be edited shows what is being composed, and what is
    // committed starts editing the row as typing does.
    void WMImeComposition(TMessage& Message);
    // Raises with the reason when the field's value cannot be edited as text.
    void CheckTextEditable() const;

    TFieldDataLink FDataLink;
    bool FFocused = false;
    std::string FNotEditable;  // why the shown value cannot be edited; empty when it can
};

}  // namespace Vcl
