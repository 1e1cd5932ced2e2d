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
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"
#include "platform/win/ListBox.h"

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

// ---- TCustomGroupBox, TGroupBox (StdCtrls_GroupBox.cpp) ----
// A container framed by an etched line with its caption on the top edge, over the parent's
// background. Aligned children share what is inside the frame, below the caption. Its
// caption's accelerator (CM_DIALOGCHAR) focuses the first of its controls that takes the focus.
class TCustomGroupBox : public TCustomControl {
    VCL_CLASS(TCustomGroupBox)
public:
    explicit TCustomGroupBox(TComponent* AOwner);

protected:
    void AdjustClientRect(Windows::TRect& Rect) override;
    void Paint() override;
    void CMTextChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;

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
    void Loaded() override;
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
    bool FEndingLoad = false;  // in Loaded, where the parent's font comes again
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

protected:
    void ActionChange(TBasicAction* Sender) override;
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

// ---- list boxes and combo boxes ----
// Over the native "LISTBOX" and "COMBOBOX" classes (StdCtrls_Lists.cpp). Items is the control's
// own string list, which the window shows: a change shows there by the next message the control
// gets (a sorted control keeps Items in the case-blind order of the platform's lists). ItemIndex
// is −1 for no selection; values out of range select nothing. A form file's ItemIndex is applied
// once the whole control is read, so that it may come before Items.
namespace Vcl {

inline constexpr uint32_t CN_CTLCOLORLISTBOX = CN_BASE + Windows::WM_CTLCOLORLISTBOX;

class TCustomListControlItems;

enum TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// What a list box and a combo box share: the items, kept sorted or not, and mirrored to the window.
class TCustomListControl : public TWinControl {
    VCL_CLASS(TCustomListControl)
public:
    explicit TCustomListControl(TComponent* AOwner);
    ~TCustomListControl() override;
    void WndProc(TMessage& Message) override;

    TStrings* Items() const;
    void SetItems(TStrings* Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    virtual int32_t ItemIndex();
    virtual void SetItemIndex(int32_t Value);
    // Kept and written back as given; the rows take the font's height.
    int32_t ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int32_t Value) {
        FItemHeight = Value;
        FItemHeightSet = true;
    }
    bool ItemHeightSet() const { return FItemHeightSet; }
    void Clear() { Items()->Clear(); }
    // Shows the items in the window now (normally done by the next message).
    void SyncItems();

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Loaded() override;
    void Dispatch(TMessage& Message) override;
    // The window's messages for a row's text and for the selection.
    virtual uint32_t AddMessage() const = 0;
    virtual uint32_t InsertMessage() const = 0;
    virtual uint32_t DeleteMessage() const = 0;
    virtual uint32_t ResetMessage() const = 0;
    virtual uint32_t GetCurSelMessage() const = 0;
    virtual uint32_t SetCurSelMessage() const = 0;
    // After the items changed (shown or not).
    virtual void ItemsChanged() {}
    virtual void CNCommand(TMessage& Message) { (void)Message; }
    void CNCtlColor(TMessage& Message);
    bool Loading() const { return ComponentState().Contains(csLoading); }

    int32_t FItemIndex = -1;  // without a window, and while a form file is read

private:
    friend class TCustomListControlItems;
    void Changed();

    TCustomListControlItems* FItems;
    std::vector<std::string> FShown;  // what the window holds
    bool FDirty = false;
    bool FSyncing = false;
    bool FSorted = false;
    int32_t FItemHeight = 16;
    bool FItemHeightSet = false;
    Windows::HBRUSH FBrush = nullptr;
    Windows::COLORREF FBrushColor = 0;
};

// ---- TCustomListBox, TListBox ----
// OnClick follows every selection the user makes (LBN_SELCHANGE), OnDblClick a double-click on a row.
class TCustomListBox : public TCustomListControl {
    VCL_CLASS(TCustomListBox)
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    int32_t ItemIndex() override;
    void SetItemIndex(int32_t Value) override;
    // Several rows at once: LBS_EXTENDEDSEL (Shift and Ctrl) with ExtendedSelect, else LBS_MULTIPLESEL.
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    // Index out of range raises EListError (SListIndexError).
    bool Selected(int32_t Index);
    void SetSelected(int32_t Index, bool Value);
    int32_t SelCount();
    void ClearSelection();
    void SelectAll();
    int32_t TopIndex();
    void SetTopIndex(int32_t Value);
    // The row at a client point; −1 when Existing and no row is there, else the nearest.
    int32_t ItemAtPos(const Windows::TPoint& Pos, bool Existing);
    Windows::TRect ItemRect(int32_t Index);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value) { FStyle = Value; }  // kept: every style draws as lbStandard
    int32_t Columns() const { return FColumns; }
    void SetColumns(int32_t Value) { FColumns = Value; }  // kept: one column shows
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value) { FIntegralHeight = Value; }
    int32_t TabWidth() const { return FTabWidth; }
    void SetTabWidth(int32_t Value) { FTabWidth = Value; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    uint32_t AddMessage() const override { return Windows::LB_ADDSTRING; }
    uint32_t InsertMessage() const override { return Windows::LB_INSERTSTRING; }
    uint32_t DeleteMessage() const override { return Windows::LB_DELETESTRING; }
    uint32_t ResetMessage() const override { return Windows::LB_RESETCONTENT; }
    uint32_t GetCurSelMessage() const override { return Windows::LB_GETCURSEL; }
    uint32_t SetCurSelMessage() const override { return Windows::LB_SETCURSEL; }
    void ItemsChanged() override;
    void CNCommand(TMessage& Message) override;

private:
    void CheckIndex(int32_t Index);
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    TBorderStyle FBorderStyle = bsSingle;
    TListBoxStyle FStyle = lbStandard;
    int32_t FColumns = 0;
    bool FIntegralHeight = false;
    int32_t FTabWidth = 0;
    int32_t FTopIndex = 0;
    std::vector<bool> FSelected;  // multiple selection without a window
};

class TListBox : public TCustomListBox {
    VCL_CLASS(TListBox)
public:
    using TCustomListBox::TCustomListBox;
};

// ---- TCustomComboBox, TComboBox ----
// csDropDown and csSimple edit their text in the native edit; csDropDownList shows the chosen
// item, and setting Text chooses the item of that text (case-blind), if any. csSimple shows its
// list under the edit all the time and takes the height it is given; the others' height follows
// the font. Events, as the platform raises them: a choice from the list sets Text, then OnClick, then
// OnSelect (or, without one, OnChange); typing in the edit raises OnChange; opening the list
// OnDropDown (which may still fill Items), closing it OnCloseUp.
class TCustomComboBox : public TCustomListControl {
    VCL_CLASS(TCustomComboBox)
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    int32_t ItemIndex() override { return TCustomListControl::ItemIndex(); }
    void SetItemIndex(int32_t Value) override;
    // The height is the font's (see AdjustHeight), whatever is asked.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    // The rows the open list shows before it scrolls.
    int32_t DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int32_t Value);
    bool DroppedDown();
    void SetDroppedDown(bool Value);
    // Bytes the edit takes; 0: no limit.
    int32_t MaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    // csDropDown, csSimple: typing at the end of the text completes it to the first item it begins.
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool Value) { FAutoComplete = Value; }
    // Kept and written back: the list opens and closes only by the keys and clicks above.
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }
    bool AutoCloseUp() const { return FAutoCloseUp; }
    void SetAutoCloseUp(bool Value) { FAutoCloseUp = Value; }
    int32_t SelStart();
    void SetSelStart(int32_t Value);
    int32_t SelLength();
    void SetSelLength(int32_t Value);
    std::string SelText();
    // Whether the focus is in the combo box or its edit.
    bool Focused() const;
    // The edit of csDropDown, nil otherwise or without a window.
    Windows::HWND EditHandle() const;

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& OnSelect() const { return FOnSelect; }
    void SetOnSelect(TNotifyEvent Value) { FOnSelect = std::move(Value); }
    const TNotifyEvent& OnDropDown() const { return FOnDropDown; }
    void SetOnDropDown(TNotifyEvent Value) { FOnDropDown = std::move(Value); }
    const TNotifyEvent& OnCloseUp() const { return FOnCloseUp; }
    void SetOnCloseUp(TNotifyEvent Value) { FOnCloseUp = std::move(Value); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Loaded() override;
    void Dispatch(TMessage& Message) override;
    void ChangeScale(int32_t M, int32_t D) override;
    uint32_t AddMessage() const override { return Windows::CB_ADDSTRING; }
    uint32_t InsertMessage() const override { return Windows::CB_INSERTSTRING; }
    uint32_t DeleteMessage() const override { return Windows::CB_DELETESTRING; }
    uint32_t ResetMessage() const override { return Windows::CB_RESETCONTENT; }
    uint32_t GetCurSelMessage() const override { return Windows::CB_GETCURSEL; }
    uint32_t SetCurSelMessage() const override { return Windows::CB_SETCURSEL; }
    void CNCommand(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    // A press focuses the combo box unless the focus is in it already (in its edit, maybe).
    void WMLButtonDown(TMessage& Message) override;
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();

private:
    // The edit's keys reach OnKeyDown, OnKeyPress and OnKeyUp first, as the combo box's own.
    static Windows::LRESULT EditWndProc(Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM WParam,
                                        Windows::LPARAM LParam);
    void Complete();
    void AdjustHeight();
    int32_t FittedHeight() const;
    bool HasEdit() const { return FStyle != csDropDownList && FStyle != csOwnerDrawFixed && FStyle != csOwnerDrawVariable; }
    TComboBoxStyle FStyle = csDropDown;
    int32_t FDropDownCount = 8;
    int32_t FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    bool FAutoComplete = true, FAutoDropDown = false, FAutoCloseUp = false;
    TNotifyEvent FOnChange, FOnSelect, FOnDropDown, FOnCloseUp;
};

class TComboBox : public TCustomComboBox {
    VCL_CLASS(TComboBox)
public:
    using TCustomComboBox::TCustomComboBox;
};

}  // namespace Vcl
