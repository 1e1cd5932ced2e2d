// Class-library stand-in: the edit controls over the native edit class.
//
// Sections: types · TCustomEdit · TEdit.
//
// TCustomEdit is a subclass of the native "EDIT" window class: what it does not handle itself
// goes to that class's procedure (DefaultHandler), so the text, the caret, the selection and
// the painting of the text area are the native edit's. Positions and lengths (SelStart,
// SelLength, MaxLength) are byte counts of the UTF-8 text and fall on code-point boundaries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

namespace Windows {
struct HIMC__;
}

namespace Vcl {

// ---- types ----
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };

// Kept and published; they change nothing yet.
enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TDragKind : uint8_t { dkDrag, dkDock };
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TImeMode : uint8_t {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel
};
using TImeName = std::string;

// The smallest and largest size a control may take (0: no bound); kept, not enforced.
class TSizeConstraints : public TPersistent {
    VCL_CLASS(TSizeConstraints)
public:
    void Assign(TPersistent* Source) override;
    int32_t MaxHeight() const { return FMaxHeight; }
    int32_t MaxWidth() const { return FMaxWidth; }
    int32_t MinHeight() const { return FMinHeight; }
    int32_t MinWidth() const { return FMinWidth; }
    void SetMaxHeight(int32_t Value) { FMaxHeight = Value; }
    void SetMaxWidth(int32_t Value) { FMaxWidth = Value; }
    void SetMinHeight(int32_t Value) { FMinHeight = Value; }
    void SetMinWidth(int32_t Value) { FMinWidth = Value; }

private:
    int32_t FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// ---- TCustomEdit ----
// Text lives in the native edit while the window exists and in the control otherwise; it, the
// selection and the modified flag survive RecreateWnd. OnChange fires for every change of the
// text: the edit's EN_CHANGE, or setting Text while there is no window.
class TCustomEdit : public TWinControl {
    VCL_CLASS(TCustomEdit)
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    void Dispatch(TMessage& Message) override;

    // ---- editing ----
    void Clear() { SetText(std::string()); }
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    void ClearUndo();
    bool CanUndo();
    void SelectAll();
    int32_t SelStart();
    void SetSelStart(int32_t Value);
    int32_t SelLength();
    void SetSelLength(int32_t Value);
    std::string SelText();
    // Replaces the selection, as typing would (within MaxLength, in CharCase).
    void SetSelText(const std::string& Value);
    bool Modified();
    void SetModified(bool Value);

    // ---- properties ----
    // Keyboard entry (Tab, SetFocus) selects the whole text; a click places the caret instead.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    // The height follows the font (with a single border).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    // The selection shows only while the control has the focus.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // Bytes; 0: no limit. A negative length raises EInvalidOperation (SNegativeMaxLength)
    // rather than pass for "no limit".
    int32_t MaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t Value);
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value);
    // A code point shown for each character of the text; 0: the text shows. Copying a masked
    // text is refused.
    uint32_t PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(uint32_t Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // Where the text sits in the client area (the native edit's ES_LEFT, ES_RIGHT, ES_CENTER).
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Only digits can be typed (the native edit's ES_NUMBER); pasting still brings in any text.
    bool NumbersOnly() const { return FNumbersOnly; }
    void SetNumbersOnly(bool Value);
    // Kept and written back: the greyed hint an empty edit shows, and the bounds the IDE records
    // for a control that anchoring or alignment moved.
    const std::string& TextHint() const { return FTextHint; }
    void SetTextHint(const std::string& Value) { FTextHint = Value; }
    int32_t ExplicitLeft() const { return FExplicitLeft; }
    void SetExplicitLeft(int32_t Value) { FExplicitLeft = Value; }
    int32_t ExplicitTop() const { return FExplicitTop; }
    void SetExplicitTop(int32_t Value) { FExplicitTop = Value; }
    int32_t ExplicitWidth() const { return FExplicitWidth; }
    void SetExplicitWidth(int32_t Value) { FExplicitWidth = Value; }
    int32_t ExplicitHeight() const { return FExplicitHeight; }
    void SetExplicitHeight(int32_t Value) { FExplicitHeight = Value; }

    // bdRightToLeft: the text reads right to left, aligned right; bdRightToLeftNoAlign and
    // bdRightToLeftReadingOnly keep the alignment.
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value) {
        const bool Changed = Value != FBiDiMode;
        FBiDiMode = Value;
        FParentBiDiMode = false;
        if (Changed && HandleAllocated()) RecreateWnd();
    }
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value) { FParentBiDiMode = Value; }
    TSizeConstraints* Constraints() const { return FConstraints; }
    void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind Value) { FDragKind = Value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    // imDisable (and every password edit) keeps input methods off; imClose and imOpen set the
    // framework closed or open whenever the edit takes the focus; the others leave it as it is.
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value);
    const TImeName& ImeName() const { return FImeName; }
    void SetImeName(const TImeName& Value) { FImeName = Value; }

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    virtual void Change();
    // The size limits scale with the bounds, and the height is fitted to the scaled font.
    void ChangeScale(int32_t M, int32_t D) override;

    // Selects all on keyboard entry (see AutoSelect), then the inherited handling (OnEnter).
    void CMEnter(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMCtl3DChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    virtual void CNCommand(TMessage& Message);
    // CN_CTLCOLOREDIT and CN_CTLCOLORSTATIC: the text in Font.Color on Color.
    virtual void CNCtlColor(TMessage& Message);

private:
    void UpdateHeight();
    void AdjustHeight();
    // The window's input context on or off as ImeMode says, and opened or closed on the focus.
    void UpdateImeContext();
    void SetIme();
    Windows::HBRUSH ColorBrush();

    bool FAutoSelect = true;
    bool FAutoSize = true;
    TBorderStyle FBorderStyle = bsSingle;
    TEditCharCase FCharCase = ecNormal;
    bool FHideSelection = true;
    int32_t FMaxLength = 0;
    bool FOEMConvert = false;
    uint32_t FPasswordChar = 0;
    bool FReadOnly = false;
    TAlignment FAlignment = taLeftJustify;
    std::string FTextHint;
    bool FNumbersOnly = false;
    int32_t FExplicitLeft = 0, FExplicitTop = 0, FExplicitWidth = 0, FExplicitHeight = 0;
    bool FCreating = false;
    // Kept while there is no window.
    bool FModified = false;
    int32_t FSelStart = 0, FSelLength = 0;

    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TSizeConstraints* FConstraints;
    TCursor FDragCursor = crDrag;
    TDragKind FDragKind = dkDrag;
    TDragMode FDragMode = dmManual;
    TImeMode FImeMode = imDontCare;
    TImeName FImeName;
    Windows::HIMC__* FImeContext = nullptr;  // kept while imDisable keeps it off the window

    Windows::HBRUSH FBrush = nullptr;
    Windows::COLORREF FBrushColor = 0;
    TNotifyEvent FOnChange;
};

inline constexpr const char* SNegativeMaxLength = "MaxLength cannot be negative (%d)";

// ---- TEdit ----
class TEdit : public TCustomEdit {
    VCL_CLASS(TEdit)
public:
    using TCustomEdit::TCustomEdit;
};

}  // namespace Vcl
