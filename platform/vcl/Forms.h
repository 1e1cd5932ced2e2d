// Class-library stand-in: forms and the application.
//
// Sections: forms · the application · the screen · helpers.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace Vcl {

// ---- forms ----
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
// Where a form appears when it is shown: as designed (Left, Top), where the platform puts it, or
// centred on the screen, the desktop, the main form or its owner form.
enum TPosition : uint8_t {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

// The settings of a scroll bar as form files hold them: a form's are kept, not shown yet; a
// scroll box's scroll (OnChange tells it).
class TControlScrollBar : public TPersistent {
    VCL_CLASS(TControlScrollBar)
public:
    explicit TControlScrollBar(TScrollBarKind AKind) : FKind(AKind) {}
    void Assign(TPersistent* Source) override;
    TScrollBarKind Kind() const { return FKind; }
    int32_t Increment() const { return FIncrement; }
    void SetIncrement(int32_t Value) { FIncrement = Value; }
    int32_t Margin() const { return FMargin; }
    void SetMargin(int32_t Value) { Set(FMargin, Value); }
    int32_t Position() const { return FPosition; }
    void SetPosition(int32_t Value) { Set(FPosition, Value); }
    int32_t Range() const { return FRange; }
    void SetRange(int32_t Value) { Set(FRange, Value); }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    // The range follows the control's contents (a scroll box's AutoScroll): it is not stored.
    bool AutoRange() const { return FAutoRange; }
    void SetAutoRange(bool Value) { FAutoRange = Value; }
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value) { FSmooth = Value; }
    bool Tracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) {
        if (FVisible == Value) return;
        FVisible = Value;
        if (FOnChange) FOnChange(this);
    }

private:
    void Set(int32_t& Field, int32_t Value) {
        if (Field == Value) return;
        Field = Value;
        if (FOnChange) FOnChange(this);
    }
    TScrollBarKind FKind;
    int32_t FIncrement = 8, FMargin = 0, FPosition = 0, FRange = 0;
    bool FSmooth = false, FTracking = false, FVisible = true;
    bool FAutoRange = false;
    TNotifyEvent FOnChange;
};
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window with a caption. Its client area paints Color, then OnPaint, then the
// non-windowed children, whether it paints its own window or a DC handed to it in WM_PAINT /
// WM_ERASEBKGND (which is how a child has the form paint the background behind it).
//
// It keeps track of the focus among its controls. When the focus moves from control A to
// control B (SetFocus, a click, Tab / Shift+Tab, or the platform's WM_SETFOCUS), the controls
// hear of it in this order:
//   1. CM_EXIT to A, then to each parent of A that does not contain B, innermost first;
//   2. CM_ENTER to each parent of B below the nearest common parent, outermost first, then B;
//   3. CM_FOCUSCHANGED with LParam = B to the form, which broadcasts it to every control on
//      it, windowed or not, depth first in control order.
// A handler that moves the focus again during 1 or 2 ends this round; the newer one goes on.
class TCustomForm : public TWinControl {
    VCL_CLASS(TCustomForm)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    // Fires OnCreate. Application->CreateForm calls it once the form is constructed; code that
    // constructs a form itself calls it when it wants OnCreate.
    virtual void AfterConstruction();

    void Show();
    void Hide();
    // Asks OnCloseQuery, then OnClose decides: hide (the default), free, or nothing. Closing the
    // main form ends the application.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the messages already queued for it have been handled.
    void Release();
    // Shows the form with every other form of the application disabled and handles messages
    // until ModalResult is not mrNone (a button's, Close's mrCancel, or set by code); then asks
    // OnCloseQuery (refused: the loop goes on, ModalResult back to mrNone) and OnClose (caNone
    // likewise), hides the form, enables the others again and returns the result. When no
    // message can come any more (headless, nothing queued) or the application terminates, it
    // ends with mrCancel. Raises EInvalidOperation (SCannotShowModal) for a form that is
    // visible, disabled or modal already.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool Modal() const { return FModal; }

    TWinControl* ActiveControl() const { return FActiveControl; }
    // Raises EInvalidOperation "Cannot focus a disabled or invisible window" for a control
    // that is not on this form or cannot take the focus.
    void SetActiveControl(TWinControl* Control);
    bool SetFocusedControl(TWinControl* Control);
    void FocusControl(TWinControl* Control);
    void DefocusControl(TWinControl* Control, bool Removing);
    TWinControl* FocusedControl() const { return FFocusedControl; }
    bool Active() const { return FActive; }
    bool CanFocus() override;
    void SetFocus() override;

    TCanvas* Canvas() const { return FCanvas; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    // The resolution the form's sizes are for: the screen's for a form made in code, the file's
    // for one read from a file. When a form read with Scaled finishes loading at a resolution
    // other than the screen's, it scales itself and its controls to the screen's (ChangeScale)
    // and takes that resolution. Raises EInvalidOperation for a value outside
    // MinPixelsPerInch..MaxPixelsPerInch.
    int32_t PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int32_t Value);
    bool Scaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    // The resolution the compatible IDE designed the form at (its .lfm files): read from a file,
    // it is the form's PixelsPerInch for scaling, and it is written back as it was. Raises
    // EInvalidOperation as SetPixelsPerInch does.
    int32_t DesignTimePPI() const { return FDesignTimePPI; }
    void SetDesignTimePPI(int32_t Value);
    // The version of the compatible IDE that wrote the form; kept and written back.
    const std::string& LCLVersion() const { return FLCLVersion; }
    void SetLCLVersion(const std::string& Value) { FLCLVersion = Value; }

    // The client area's size. Given before the form has a window, it is what the window's
    // client area gets when it is made (the frame added around it); the form then stores the
    // client size instead of Width and Height.
    int32_t ClientWidth();
    int32_t ClientHeight();
    void SetClientWidth(int32_t Value);
    void SetClientHeight(int32_t Value);
    bool ClientSizeStored() const { return FClientWidth >= 0 || FClientHeight >= 0; }
    Windows::TRect ClientRect() override;
    // Applied each time the form is shown, outside the designer.
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    // Without biSystemMenu the caption has no system menu (nor the buttons it carries).
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
    // Kept and written back: the IDE's record of the font height and its creation order.
    int32_t TextHeight() const { return FTextHeight; }
    void SetTextHeight(int32_t Value) { FTextHeight = Value; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
    // Kept, not enforced.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
    void SetHorzScrollBar(TControlScrollBar* Value) { FHorzScrollBar->Assign(Value); }
    TControlScrollBar* VertScrollBar() const { return FVertScrollBar; }
    void SetVertScrollBar(TControlScrollBar* Value) { FVertScrollBar->Assign(Value); }
    // Any main menu component; forgotten when it is freed.
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);

    void SetOnCreate(TNotifyEvent Value) { FOnCreate = std::move(Value); }
    // Fires from the form's destructor, when what derives from TCustomForm is already gone.
    void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = std::move(Value); }
    void SetOnPaint(TNotifyEvent Value) { FOnPaint = std::move(Value); }
    void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }
    void SetOnHide(TNotifyEvent Value) { FOnHide = std::move(Value); }
    void SetOnClose(TCloseEvent Value) { FOnClose = std::move(Value); }
    void SetOnCloseQuery(TCloseQueryEvent Value) { FOnCloseQuery = std::move(Value); }
    void SetOnActivate(TNotifyEvent Value) { FOnActivate = std::move(Value); }
    void SetOnDeactivate(TNotifyEvent Value) { FOnDeactivate = std::move(Value); }
    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    const TNotifyEvent& OnPaint() const { return FOnPaint; }
    const TNotifyEvent& OnShow() const { return FOnShow; }
    const TNotifyEvent& OnHide() const { return FOnHide; }
    const TCloseEvent& OnClose() const { return FOnClose; }
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    const TNotifyEvent& OnActivate() const { return FOnActivate; }
    const TNotifyEvent& OnDeactivate() const { return FOnDeactivate; }

    void Dispatch(TMessage& Message) override;

    void Loaded() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    // The client area scales and the form stays where it is: its frame is the window system's.
    void ChangeScale(int32_t M, int32_t D) override;
    void CreateWnd() override;
    void WMGetMinMaxInfo(TMessage& Message);
    // Where Position puts the form when it is shown.
    void ApplyPosition();
    void PaintWindow(Windows::HDC DC) override;
    virtual void Paint();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetActive(bool Value);
    void SetWindowFocus();

    void WMPaint(TMessage& Message) override;
    void WMLButtonDown(TMessage& Message) override;
    virtual void WMClose(TMessage& Message);
    virtual void WMActivate(TMessage& Message);
    virtual void CMRelease(TMessage& Message);
    void CMShowingChanged(TMessage& Message) override;
    void CMDialogKey(TMessage& Message) override;

private:
    TControlCanvas* FCanvas;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    int FFocusCount = 0;
    bool FCreated = false;
    TFormBorderStyle FBorderStyle = bsSizeable;
    bool FKeyPreview = false;
    int32_t FPixelsPerInch;
    bool FScaled = true;
    int32_t FDesignTimePPI = 96;
    std::string FLCLVersion;
    int32_t FClientWidth = -1, FClientHeight = -1;  // -1: not given
    TPosition FPosition = poDesigned;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle FFormStyle = fsNormal;
    int32_t FTextHeight = 0;
    bool FOldCreateOrder = false;
    bool FAutoSize = false;
    TControlScrollBar* FHorzScrollBar;
    TControlScrollBar* FVertScrollBar;
    TMainMenu* FMenu = nullptr;
    TNotifyEvent FOnCreate, FOnDestroy, FOnPaint, FOnShow, FOnHide, FOnActivate, FOnDeactivate;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
};

class TForm : public TCustomForm {
    VCL_CLASS(TForm)
public:
    using TCustomForm::TCustomForm;
};

// A part of a form designed on its own and placed on forms ("inline" in their form files); it
// owns the components it holds.
class TCustomFrame : public TCustomControl {
    VCL_CLASS(TCustomFrame)
public:
    explicit TCustomFrame(TComponent* AOwner);
    // Kept and written back, as the compatible IDE's .lfm files hold them.
    int32_t DesignTimePPI() const { return FDesignTimePPI; }
    void SetDesignTimePPI(int32_t Value) { FDesignTimePPI = Value; }
    const std::string& LCLVersion() const { return FLCLVersion; }
    void SetLCLVersion(const std::string& Value) { FLCLVersion = Value; }

private:
    int32_t FDesignTimePPI = 96;
    std::string FLCLVersion;
};

class TFrame : public TCustomFrame {
    VCL_CLASS(TFrame)
public:
    using TCustomFrame::TCustomFrame;
};

// ---- TScrollBox (Forms_ScrollBox.cpp) ----
// A container whose children may reach past its client area: scroll bars (drawn in the classic
// look in its frame, SM_CXVSCROLL wide at the screen's resolution) show what is out of view.
// With AutoScroll each bar's Range is how far the children reach (plus Margin), else what was
// set; a bar shows while Visible and its Range exceeds the view. Position scrolls the children
// (clamped to 0 .. Range - view); the arrows scroll by Increment, the track by a page, the
// thumb follows a drag, the wheel scrolls by Increment a notch, and a control that takes the
// focus is scrolled into view. Aligned children share the whole scrolled range.
class TScrollBox : public TWinControl {
    VCL_CLASS(TScrollBox)
public:
    explicit TScrollBox(TComponent* AOwner);
    ~TScrollBox() override;
    // The bars' clicks and drags come first, before any control under them.
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

    TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
    void SetHorzScrollBar(TControlScrollBar* Value) { FHorzScrollBar->Assign(Value); }
    TControlScrollBar* VertScrollBar() const { return FVertScrollBar; }
    void SetVertScrollBar(TControlScrollBar* Value) { FVertScrollBar->Assign(Value); }
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Whether the bar shows now.
    bool BarShowing(TScrollBarKind Kind) const { return FShowing[Kind]; }
    void ScrollInView(TControl* AControl);
    void Loaded() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void AdjustClientRect(Windows::TRect& Rect) override;
    void AlignControls(TControl* AControl, Windows::TRect& Rect) override;
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;

private:
    struct TBarParts;
    TControlScrollBar* Bar(TScrollBarKind Kind) const { return Kind == sbHorizontal ? FHorzScrollBar : FVertScrollBar; }
    int32_t BarSize() const;
    // The client extent along the bar's direction, the bars showing taken off.
    int32_t ViewSize(TScrollBarKind Kind);
    void UpdateScrollBars();
    void ScrollTo(TScrollBarKind Kind, int32_t Position);
    bool BarParts(TScrollBarKind Kind, TBarParts& Parts);
    void PaintBar(Windows::HDC DC, TScrollBarKind Kind);
    bool MouseOnBar(TMessage& Message);

    TControlScrollBar* FHorzScrollBar;
    TControlScrollBar* FVertScrollBar;
    bool FAutoScroll = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FShowing[2] = {false, false};
    int32_t FScrolled[2] = {0, 0};  // the offset the children are scrolled by now
    bool FUpdating = false;
    // A thumb drag: the bar, where it started and the position then.
    int FDragBar = -1;
    int32_t FDragStart = 0, FDragPosition = 0;
};

// ---- the application ----
// ---- hints ----
// The part of a hint before its first '|' (all of it without one) and the part after it (all of
// it without one): the short one a hint window shows, the long one Application.Hint carries.
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);

// A borderless popup that shows a hint in the tooltip colours: never focused, never under the
// mouse (hit tests pass through it), override-redirect on X11.
class THintWindow : public TCustomControl {
    VCL_CLASS(THintWindow)
public:
    explicit THintWindow(TComponent* AOwner);
    // The bounds (at 0, 0) that Hint needs, lines broken at MaxWidth pixels.
    virtual Windows::TRect CalcHintRect(int32_t MaxWidth, const std::string& Hint);
    // Shows Hint at Rect (screen coordinates) on top of every window without activating it.
    virtual void ActivateHint(const Windows::TRect& Rect, const std::string& Hint);
    bool Shown() const;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;
};

// What the hint about to show says and where; OnShowHint and CM_HINTSHOW may change it.
struct THintInfo {
    TControl* HintControl = nullptr;
    Windows::TPoint HintPos;     // screen coordinates of the window's top-left corner
    int32_t HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    Windows::TPoint CursorPos;   // HintControl's client coordinates
    uint32_t HideTimeout = 0;    // ms
    std::string HintStr;
};
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// The message loop and the application-wide state: the main form, the control under the
// mouse (which gets CM_MOUSEENTER / CM_MOUSELEAVE as the mouse crosses controls).
class TApplication : public TComponent {
    VCL_CLASS(TApplication)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Makes a form owned by the application; the first one made becomes the main form.
    template <class T>
    void CreateForm(T*& Reference) {
        T* Form = new T(this);
        Reference = Form;
        if (!FMainForm) {
            FMainForm = Form;
            Form->HandleNeeded();
        }
        Form->AfterConstruction();
    }
    TCustomForm* MainForm() const { return FMainForm; }

    // Shows the main form and handles messages until Terminate or the main form closes;
    // without a display it also returns once nothing is left to deliver.
    void Run();
    // Handles every message waiting, then does the idle work.
    void ProcessMessages();
    // Handles one message, waiting for it when none is waiting; false when none will come.
    bool HandleMessage();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

    // A message handler raised E: OnException, or else the message on standard error.
    void HandleException(TObject* Sender, const std::exception& E);
    void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }
    void SetOnIdle(TNotifyEvent Value) { FOnIdle = std::move(Value); }

    // The control under the mouse, as the last WM_MOUSEMOVE or idle check found it. Moving onto
    // no window of the application sends no mouse message: the idle check (ProcessMessages,
    // HandleMessage when it waits) notices that leave.
    TControl* MouseControl() const { return FMouseControl; }
    void UpdateMouseControl(const Windows::TPoint& ScreenPos);
    void DoMouseIdle();

    // Hints: shown HintPause ms after the mouse came to rest on a control whose ShowHint holds
    // (its own or its parent's) and that has a hint (its own or its nearest parent's); hidden on
    // leaving it, a click, a key, or after HintHidePause ms. Another control's comes after
    // HintShortPause while one is shown.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    uint32_t HintPause() const { return FHintPause; }
    void SetHintPause(uint32_t Value) { FHintPause = Value; }
    uint32_t HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(uint32_t Value) { FHintHidePause = Value; }
    uint32_t HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(uint32_t Value) { FHintShortPause = Value; }
    void SetOnHint(TNotifyEvent Value) { FOnHint = std::move(Value); }
    void SetOnShowHint(TShowHintEvent Value) { FOnShowHint = std::move(Value); }
    // The hint window while a hint shows, else nil.
    THintWindow* HintWindow() const;
    void ActivateHint(const Windows::TPoint& CursorPos);
    void CancelHint();
    // A message on its way to Wnd: a click or a key ends the hint.
    void HintMessage(Windows::HWND Wnd, Windows::UINT Msg);
    // Bookkeeping the controls call.
    void ControlDestroyed(TControl* Control);
    void WindowDestroyed(TWinControl* Control);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool ProcessMessage(Windows::MSG& Msg);
    void Idle();
    void Dispatch(Windows::MSG& Msg);
    void HintControlChanged(TControl* Now);
    void HintControlGone(TControl* Control);
    void StartHintTimer(uint32_t Ms, bool ToShow);
    void StopHintTimer();
    static void HintTimerExpired(Windows::HWND, Windows::UINT, Windows::UINT_PTR, Windows::DWORD);

    TCustomForm* FMainForm = nullptr;
    TControl* FMouseControl = nullptr;
    bool FTerminated = false;
    std::string FTitle;
    TExceptionEvent FOnException;
    TNotifyEvent FOnIdle;
    std::string FHint;
    bool FShowHint = true;
    uint32_t FHintPause = 500, FHintHidePause = 2500, FHintShortPause = 50;
    TNotifyEvent FOnHint;
    TShowHintEvent FOnShowHint;
    TControl* FHintControl = nullptr;  // the control the pending or shown hint belongs to
    THintWindow* FHintWindow = nullptr;
    Windows::UINT_PTR FHintTimer = 0;
    bool FHintTimerShows = false;  // the pending timer shows the hint (else it hides it)
};

// The application object; it lives as long as the process.
extern TApplication* Application;

// ---- the screen ----
// Resolutions a form may be designed at: those the window system accepts.
using Windows::MaxPixelsPerInch;
using Windows::MinPixelsPerInch;
inline constexpr const char* SInvalidPixelsPerInch = "PixelsPerInch %s is not from 24 to 1200";

// The screen as the class library sees it. PixelsPerInch is the display's resolution, asked of
// the window system each time: the QIV_DPI environment variable when set, else Xft.dpi of the
// X resources on an X display, else 96.
class TScreen : public TComponent {
    VCL_CLASS(TScreen)
public:
    using TComponent::TComponent;
    int32_t PixelsPerInch() const;
    int32_t Width() const;
    int32_t Height() const;

    // Not crDefault: shown over the client area of every control of the application instead of
    // the controls' own (the hourglass while it is busy), at once. Back to crDefault, the window
    // under the pointer is asked again.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The window system's cursor for a cursor value: the predefined ones, the class library's own
    // (crDrag, crNoDrop, crHSplit, crVSplit, crMultiDrag, crSQLWait) by their cursor-theme looks,
    // those set with SetCursors, nil for crNone, and crDefault's (the arrow) for any other value.
    Windows::HCURSOR Cursors(TCursor Index) const;
    // Gives Index its own cursor (a value of the application's, or a new look for a predefined
    // one); nil takes it back.
    void SetCursors(TCursor Index, Windows::HCURSOR Value);

private:
    TCursor FCursor = crDefault;
    std::vector<std::pair<TCursor, Windows::HCURSOR>> FCursors;  // SetCursors' entries
};

// The screen object; it lives as long as the process.
extern TScreen* Screen;

// ---- helpers ----
inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";
// The form a control is on: the top of its parent chain when that is a form.
TCustomForm* GetParentForm(const TControl* Control);
// Raises EInvalidOperation "Control '<Name>' has no parent window" when there is none.
TCustomForm* ValidParentForm(const TControl* Control);

}  // namespace Vcl
