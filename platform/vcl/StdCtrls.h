// Class-library stand-in: the edit controls over the native edit class.
//
// Sections: types · TCustomEdit · TEdit · TCustomLabel, TLabel · buttons (TButtonControl, TButton,
// TCustomCheckBox, TCheckBox, TRadioButton).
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
    // Kept and written back: the greyed hint an empty edit shows.
    const std::string& TextHint() const { return FTextHint; }
    void SetTextHint(const std::string& Value) { FTextHint = Value; }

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
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind Value) { FDragKind = Value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value) { FImeMode = Value; }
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
    bool FCreating = false;
    // Kept while there is no window.
    bool FModified = false;
    int32_t FSelStart = 0, FSelLength = 0;

    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TCursor FDragCursor = crDrag;
    TDragKind FDragKind = dkDrag;
    TDragMode FDragMode = dmManual;
    TImeMode FImeMode = imDontCare;
    TImeName FImeName;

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

// ---- TCustomGroupBox, TGroupBox (StdCtrls_GroupBox.cpp) ----
// A container framed by an etched line with its caption on the top edge, over the parent's
// background. Aligned children share what is inside the frame, below the caption. Its
// caption's accelerator (CM_DIALOGCHAR) focuses the first of its controls that takes the focus.
class TCustomGroupBox : public TCustomControl {
    VCL_CLASS(TCustomGroupBox)
public:
    explicit TCustomGroupBox(TComponent* AOwner);
    void Dispatch(TMessage& Message) override;

protected:
    void AdjustClientRect(Windows::TRect& Rect) override;
    void Paint() override;
    void CMTextChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    virtual void CMDialogChar(TMessage& Message);

private:
    int32_t CaptionHeight();
};

class TGroupBox : public TCustomGroupBox {
    VCL_CLASS(TGroupBox)
public:
    using TCustomGroupBox::TCustomGroupBox;
};

// ---- TCustomLabel, TLabel ----
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition : uint8_t { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

// Whether Text marks the character Key with '&' ("&&" is a plain '&'), letters in either case:
// the accelerator a caption answers to.
bool IsAccel(uint32_t Key, const std::string& Text);

// Text on its parent (StdCtrls_Labels.cpp), drawn with the platform's DrawText: tabs expanded,
// "&x" underlined unless ShowAccelChar is off, greyed and embossed when disabled. With AutoSize
// the bounds follow the text after every change of caption, font, WordWrap or ShowAccelChar (or
// of AutoSize), the right edge kept for taRightJustify; those a form file gives stay as read, so
// that the file is written back as it was, until such a change. The accelerator moves the focus
// to FocusControl (CM_DIALOGCHAR, Result 1).
class TCustomLabel : public TGraphicControl {
    VCL_CLASS(TCustomLabel)
public:
    explicit TCustomLabel(TComponent* AOwner);
    void Dispatch(TMessage& Message) override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Where a caption too long for the bounds is cut with "..." (without AutoSize only); with
    // WordWrap the last line that fits ends in it.
    TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition Value);
    // Forgotten when it is freed.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // Not transparent: the label fills its bounds with Color first.
    bool Transparent() const { return !FControlStyle.Contains(csOpaque); }
    void SetTransparent(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);

    const TNotifyEvent& OnMouseEnter() const { return FOnMouseEnter; }
    void SetOnMouseEnter(TNotifyEvent Value) { FOnMouseEnter = std::move(Value); }
    const TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }

protected:
    // The text drawn: the caption.
    virtual std::string GetLabelText();
    virtual void AdjustBounds();
    // Draws (or with DT_CALCRECT measures) the label's text in Rect with the canvas.
    virtual void DoDrawText(Windows::TRect& Rect, Windows::UINT Flags);
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    void CMTextChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    virtual void CMDialogChar(TMessage& Message);

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TEllipsisPosition FEllipsisPosition = epNone;
    TWinControl* FFocusControl = nullptr;
    TTextLayout FLayout = tlTop;
    bool FShowAccelChar = true;
    bool FWordWrap = false;
    TNotifyEvent FOnMouseEnter, FOnMouseLeave;
};

class TLabel : public TCustomLabel {
    VCL_CLASS(TLabel)
public:
    using TCustomLabel::TCustomLabel;
};

// ---- buttons ----
// The result a modal form ends with: 0 (mrNone) keeps it showing.
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrTryAgain = 10;
inline constexpr TModalResult mrContinue = 11;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
// Which side of the box the caption of a check box or radio button is on.
using TLeftRight = TAlignment;

// A control over the native "BUTTON" class: its caption, font and colours go to that window;
// its clicks come back as BN_CLICKED (CN_COMMAND). Clicks that focusing a button would cause
// (a radio button clicks itself when the keyboard focuses it) are not passed on while a mouse
// press focuses it.
class TButtonControl : public TWinControl {
    VCL_CLASS(TButtonControl)
public:
    explicit TButtonControl(TComponent* AOwner);
    ~TButtonControl() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    // The caption breaks into lines at the width (BS_MULTILINE).
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    bool ClicksDisabled() const { return FClicksDisabled; }
    void SetClicksDisabled(bool Value) { FClicksDisabled = Value; }
    // The caption's accelerator: whether a CM_DIALOGCHAR names this control.
    bool IsDialogChar(const TMessage& Message);
    virtual void CNCommand(TMessage&) {}
    // CN_CTLCOLORBTN / CN_CTLCOLORSTATIC: the caption in Font.Color on Color.
    virtual void CNCtlColor(TMessage& Message);

private:
    bool FWordWrap = false;
    bool FClicksDisabled = false;
    Windows::HBRUSH FBrush = nullptr;
    Windows::COLORREF FBrushColor = 0;
};

// A push button. Default: Enter clicks it wherever the focus is on its form (unless another
// button has the focus, which then takes Enter); it shows the dark frame of the default. Cancel:
// Esc clicks it. A click sets its form's ModalResult to its own (ending ShowModal when not
// mrNone), then fires OnClick.
class TButton : public TButtonControl {
    VCL_CLASS(TButton)
public:
    explicit TButton(TComponent* AOwner);
    void Click() override;
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Whether Enter clicks this button now (the focus on it, or it the default and the focus on
    // no other button).
    bool Active() const { return FActive; }
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CNCommand(TMessage& Message) override;
    void CMDialogKey(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;
    virtual void SetButtonStyle(bool ADefault);
    bool FActive = false;

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

// A check box: State cycles unchecked → checked → unchecked on each click, through grayed
// (after unchecked) when AllowGrayed. Every change of State fires OnClick, set by code too
// (but not while the form is read).
class TCustomCheckBox : public TButtonControl {
    VCL_CLASS(TCustomCheckBox)
public:
    explicit TCustomCheckBox(TComponent* AOwner);
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    // taRightJustify (the default): the caption right of the box; taLeftJustify: left of it.
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    virtual void Toggle();
    void CNCommand(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
    VCL_CLASS(TCheckBox)
public:
    using TCustomCheckBox::TCustomCheckBox;
};

// A radio button: checking it unchecks every other radio button of its parent, so siblings in
// one parent form a group. Only the checked one is a tab stop; the arrow keys move the focus
// among the group and check the one they reach.
class TRadioButton : public TButtonControl {
    VCL_CLASS(TRadioButton)
public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;

private:
    bool FChecked = false;
    TLeftRight FAlignment = taRightJustify;
};

}  // namespace Vcl
