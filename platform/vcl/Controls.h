// Class-library stand-in: controls, windowed controls and their messages.
//
// Sections: messages and message records · control types and sets · TControl · TWinControl
// · TGraphicControl, TCustomControl, TControlCanvas · TPaintBox · TTimer · helpers. TShape is in
// ExtCtrls.h.
//
// Messages reach a control through WindowProc (by default WndProc), which calls Dispatch; each
// class's Dispatch switches over the messages it handles, calls the named handler and passes
// the rest to its base class's Dispatch. What nobody handles ends in DefaultHandler: for a
// windowed control with a window, the window class's procedure (the native class's for a
// control built on one), else the control's own text storage.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

namespace Vcl {

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TBasicAction;

// ---- messages and message records ----
struct TMessage {
    uint32_t Msg;
    uintptr_t WParam;
    intptr_t LParam;
    intptr_t Result;
};

// The class library's own control messages.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_ACTIVATE = CM_BASE + 0;
constexpr uint32_t CM_DEACTIVATE = CM_BASE + 1;
constexpr uint32_t CM_GOTFOCUS = CM_BASE + 2;
constexpr uint32_t CM_LOSTFOCUS = CM_BASE + 3;
constexpr uint32_t CM_CANCELMODE = CM_BASE + 4;
constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;
constexpr uint32_t CM_DIALOGCHAR = CM_BASE + 6;
constexpr uint32_t CM_FOCUSCHANGED = CM_BASE + 7;
constexpr uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr uint32_t CM_HITTEST = CM_BASE + 10;
constexpr uint32_t CM_COLORCHANGED = CM_BASE + 11;
constexpr uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr uint32_t CM_MENUCHANGED = CM_BASE + 13;
constexpr uint32_t CM_FONTCHANGED = CM_BASE + 14;
constexpr uint32_t CM_CURSORCHANGED = CM_BASE + 15;
constexpr uint32_t CM_CTL3DCHANGED = CM_BASE + 16;
constexpr uint32_t CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr uint32_t CM_TEXTCHANGED = CM_BASE + 18;
constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;
constexpr uint32_t CM_VISIBLECHANGED = CM_BASE + 21;
constexpr uint32_t CM_APPKEYDOWN = CM_BASE + 22;
constexpr uint32_t CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr uint32_t CM_BUTTONPRESSED = CM_BASE + 24;
constexpr uint32_t CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr uint32_t CM_ENTER = CM_BASE + 26;
constexpr uint32_t CM_EXIT = CM_BASE + 27;
constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
constexpr uint32_t CM_ICONCHANGED = CM_BASE + 29;
constexpr uint32_t CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr uint32_t CM_INVOKEHELP = CM_BASE + 31;
constexpr uint32_t CM_WINDOWHOOK = CM_BASE + 32;
constexpr uint32_t CM_RELEASE = CM_BASE + 33;
constexpr uint32_t CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr uint32_t CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr uint32_t CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr uint32_t CM_WININICHANGE = CM_BASE + 37;
constexpr uint32_t CM_FONTCHANGE = CM_BASE + 38;
constexpr uint32_t CM_TIMECHANGE = CM_BASE + 39;
constexpr uint32_t CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr uint32_t CM_UIACTIVATE = CM_BASE + 41;
constexpr uint32_t CM_UIDEACTIVATE = CM_BASE + 42;
constexpr uint32_t CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr uint32_t CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr uint32_t CM_GETDATALINK = CM_BASE + 45;
constexpr uint32_t CM_CHILDKEY = CM_BASE + 46;
constexpr uint32_t CM_DRAG = CM_BASE + 47;
constexpr uint32_t CM_HINTSHOW = CM_BASE + 48;
constexpr uint32_t CM_DIALOGHANDLE = CM_BASE + 49;
constexpr uint32_t CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr uint32_t CM_RECREATEWND = CM_BASE + 51;
constexpr uint32_t CM_INVALIDATE = CM_BASE + 52;
constexpr uint32_t CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr uint32_t CM_CONTROLCHANGE = CM_BASE + 54;
constexpr uint32_t CM_CHANGED = CM_BASE + 55;
constexpr uint32_t CM_BORDERCHANGED = CM_BASE + 59;
constexpr uint32_t CM_MOUSEWHEEL = CM_BASE + 67;

// Notifications the class library reflects back to the control a window message concerns.
constexpr uint32_t CN_BASE = 0xBC00;
constexpr uint32_t CN_COMMAND = CN_BASE + Windows::WM_COMMAND;
constexpr uint32_t CN_CTLCOLOREDIT = CN_BASE + Windows::WM_CTLCOLOREDIT;
constexpr uint32_t CN_CTLCOLORSTATIC = CN_BASE + Windows::WM_CTLCOLORSTATIC;
constexpr uint32_t CN_KEYDOWN = CN_BASE + Windows::WM_KEYDOWN;
constexpr uint32_t CN_KEYUP = CN_BASE + Windows::WM_KEYUP;
constexpr uint32_t CN_CHAR = CN_BASE + Windows::WM_CHAR;
constexpr uint32_t CN_SYSKEYDOWN = CN_BASE + Windows::WM_SYSKEYDOWN;
constexpr uint32_t CN_SYSCHAR = CN_BASE + Windows::WM_SYSCHAR;
constexpr uint32_t CN_CTLCOLORBTN = CN_BASE + Windows::WM_CTLCOLORBTN;
constexpr uint32_t CN_DRAWITEM = CN_BASE + Windows::WM_DRAWITEM;

// Views of a TMessage under the names its fields have for one message. They refer to the
// message, so setting Result through one answers the message.
struct TMessageView {
    explicit TMessageView(TMessage& M) : Message(M) {}
    TMessage& Message;
    uint32_t Msg() const { return Message.Msg; }
    intptr_t Result() const { return Message.Result; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

struct TWMSize : TMessageView {
    using TMessageView::TMessageView;
    uintptr_t SizeType() const { return Message.WParam; }
    int32_t Width() const { return Windows::LOWORD(uintptr_t(Message.LParam)); }
    int32_t Height() const { return Windows::HIWORD(uintptr_t(Message.LParam)); }
};

struct TWMMove : TMessageView {
    using TMessageView::TMessageView;
    int32_t XPos() const { return Windows::GET_X_LPARAM(Message.LParam); }
    int32_t YPos() const { return Windows::GET_Y_LPARAM(Message.LParam); }
};

struct TWMNCCalcSize : TMessageView {
    using TMessageView::TMessageView;
    bool CalcValidRects() const { return Message.WParam != 0; }
    // With CalcValidRects: rgrc[0] holds the proposed window rectangle and receives the client
    // rectangle. Without: the window rectangle itself, answered in place.
    Windows::NCCALCSIZE_PARAMS* CalcSize_Params() const {
        return reinterpret_cast<Windows::NCCALCSIZE_PARAMS*>(Message.LParam);
    }
    Windows::TRect* Rect() const { return reinterpret_cast<Windows::TRect*>(Message.LParam); }
};

// WM_PAINT and WM_ERASEBKGND: a DC in WParam asks for painting into it instead of the window.
struct TWMPaint : TMessageView {
    using TMessageView::TMessageView;
    Windows::HDC DC() const { return reinterpret_cast<Windows::HDC>(Message.WParam); }
};
using TWMEraseBkgnd = TWMPaint;

struct TWMMouse : TMessageView {
    using TMessageView::TMessageView;
    uintptr_t Keys() const { return Message.WParam; }
    int32_t XPos() const { return Windows::GET_X_LPARAM(Message.LParam); }
    int32_t YPos() const { return Windows::GET_Y_LPARAM(Message.LParam); }
    Windows::TPoint Pos() const { return {XPos(), YPos()}; }
};

struct TWMKey : TMessageView {
    using TMessageView::TMessageView;
    // A virtual-key code (WM_KEYDOWN / WM_KEYUP) or a Unicode code point (WM_CHAR).
    uint32_t CharCode() const { return uint32_t(Message.WParam); }
    void SetCharCode(uint32_t Value) { Message.WParam = Value; }
    intptr_t KeyData() const { return Message.LParam; }
};
using TWMChar = TWMKey;
using TWMKeyDown = TWMKey;

struct TWMSetFocus : TMessageView {
    using TMessageView::TMessageView;
    // The window that lost (WM_SETFOCUS) or gains (WM_KILLFOCUS) the focus.
    Windows::HWND FocusedWnd() const { return reinterpret_cast<Windows::HWND>(Message.WParam); }
};
using TWMKillFocus = TWMSetFocus;

struct TWMSetFont : TMessageView {
    using TMessageView::TMessageView;
    Windows::HFONT Font() const { return reinterpret_cast<Windows::HFONT>(Message.WParam); }
    bool Redraw() const { return Message.LParam != 0; }
};

struct TWMSetText : TMessageView {
    using TMessageView::TMessageView;
    const char* Text() const { return reinterpret_cast<const char*>(Message.LParam); }
};

struct TWMSetCursor : TMessageView {
    using TMessageView::TMessageView;
    // The window the pointer is over (a child's, when a child's WM_SETCURSOR was passed up).
    Windows::HWND CursorWnd() const { return reinterpret_cast<Windows::HWND>(Message.WParam); }
    int16_t HitTest() const { return int16_t(Windows::LOWORD(uintptr_t(Message.LParam))); }
    uint16_t MouseMsg() const { return Windows::HIWORD(uintptr_t(Message.LParam)); }
};

// CM_FOCUSCHANGED: LParam names the control that now has the focus.
struct TCMFocusChanged : TMessageView {
    using TMessageView::TMessageView;
    TWinControl* Sender() const { return reinterpret_cast<TWinControl*>(Message.LParam); }
};

// CM_DIALOGKEY / CM_DIALOGCHAR / CM_WANTSPECIALKEY.
using TCMDialogKey = TWMKey;

// ---- control types and sets ----
// A mouse cursor: one of these, or an application's own that it put into Screen->Cursors.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;  // the control leaves it to its window class (its parent's)
inline constexpr TCursor crNone = -1;    // no pointer shown
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = crSizeAll;  // the obsolete name

class TTypeInfo;
// TCursor in form files: the names above (crSizeAll for -22; crSize is read too), else the number.
const TTypeInfo* TypeInfoCursor();

enum TControlStateItem : uint8_t {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking,
    csRecreating
};
using TControlState = TSet<TControlStateItem>;

enum TControlStyleItem : uint8_t {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
    csParentBackground  // the parent's background shows behind the control (ParentBackground)
};
using TControlStyle = TSet<TControlStyleItem>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;  // bsNone or bsSingle for a control

using TCaption = std::string;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
// Key: the Unicode code point of the character; set it to 0 to swallow it.
using TKeyPressEvent = std::function<void(TObject* Sender, uint32_t& Key)>;
using TWndMethod = std::function<void(TMessage& Message)>;
// MousePos: client coordinates, (−1, −1) when the keyboard asked; Handled: no menu shows.
using TContextPopupEvent = std::function<void(TObject* Sender, Windows::TPoint MousePos, bool& Handled)>;
// Drag and dock events: stored and streamed; the stand-in has no drag and drop to raise them.
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y, int32_t State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TObject*& DragObject)>;
// Same signature as TStartDragEvent; published under its own name (EventType).
using TStartDockEvent = TStartDragEvent;

// A control's bounds come from outside (API arguments, form files) and may lie anywhere in the
// 32-bit range: sums over them saturate.
using Windows::SaturatedCoord;

TShiftState KeysToShiftState(uintptr_t Keys);
TShiftState KeyDataToShiftState(intptr_t KeyData);

// What CreateWnd creates a window from; CreateParams fills it.
struct TCreateParams {
    std::string Caption;
    Windows::DWORD Style = 0;
    Windows::DWORD ExStyle = 0;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    Windows::HWND WndParent = nullptr;
    void* Param = nullptr;
    Windows::WNDCLASS WindowClass{};
    std::string WinClassName;
};

// The smallest and largest size a control may take (0: no bound). SetBounds keeps the control
// within them; a change refits the control it belongs to.
class TSizeConstraints : public TPersistent {
    VCL_CLASS(TSizeConstraints)
public:
    void Assign(TPersistent* Source) override;
    int32_t MaxHeight() const { return FMaxHeight; }
    int32_t MaxWidth() const { return FMaxWidth; }
    int32_t MinHeight() const { return FMinHeight; }
    int32_t MinWidth() const { return FMinWidth; }
    void SetMaxHeight(int32_t Value) { Set(FMaxHeight, Value); }
    void SetMaxWidth(int32_t Value) { Set(FMaxWidth, Value); }
    void SetMinHeight(int32_t Value) { Set(FMinHeight, Value); }
    void SetMinWidth(int32_t Value) { Set(FMinWidth, Value); }
    // A size within the bounds: a maximum below the minimum gives way to the minimum.
    int32_t ConstrainWidth(int32_t Value) const { return Constrain(Value, FMinWidth, FMaxWidth); }
    int32_t ConstrainHeight(int32_t Value) const { return Constrain(Value, FMinHeight, FMaxHeight); }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    static int32_t Constrain(int32_t Value, int32_t Min, int32_t Max) {
        if (Max > 0 && Value > Max) Value = Max;
        if (Min > 0 && Value < Min) Value = Min;
        return Value;
    }
    void Set(int32_t& Field, int32_t Value) {
        if (Field == Value) return;
        Field = Value;
        if (FOnChange) FOnChange(this);
    }
    int32_t FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
    TNotifyEvent FOnChange;
    friend class TControl;
};

// Whether F1 help looks a control up by HelpKeyword or by HelpContext; kept and written back.
enum THelpType : uint8_t { htKeyword, htContext };

// ---- TControl ----
class TControl : public TComponent {
    VCL_CLASS(TControl)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // Messages: Perform sends one synchronously through WindowProc and returns its Result.
    intptr_t Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
    TWndMethod WindowProc();
    // Replaces the message entry point (subclassing); an empty function restores WndProc.
    void SetWindowProc(TWndMethod Value) { FWindowProc = std::move(Value); }
    virtual void WndProc(TMessage& Message);
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    // Geometry, in the parent's client coordinates (the screen's for a form). A control keeps
    // the bounds it is given; with a window it has those its window took (sizes of 0 and more,
    // within the window system's coordinate range, Windows::MaxWindowCoord).
    int32_t Left() const { return FLeft; }
    int32_t Top() const { return FTop; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    // Right and bottom saturate at the 32-bit range.
    Windows::TRect BoundsRect() const {
        return {FLeft, FTop, SaturatedCoord(int64_t(FLeft) + FWidth), SaturatedCoord(int64_t(FTop) + FHeight)};
    }
    void SetBoundsRect(const Windows::TRect& R) {
        SetBounds(R.Left, R.Top, SaturatedCoord(int64_t(R.Right) - R.Left), SaturatedCoord(int64_t(R.Bottom) - R.Top));
    }
    virtual Windows::TRect ClientRect();
    int32_t ClientWidth() { return ClientRect().Width(); }
    int32_t ClientHeight() { return ClientRect().Height(); }
    void SetClientWidth(int32_t Value);
    void SetClientHeight(int32_t Value);
    virtual Windows::TPoint ClientOrigin();  // screen coordinates of the client area's origin
    Windows::TPoint ClientToScreen(const Windows::TPoint& P);
    Windows::TPoint ScreenToClient(const Windows::TPoint& P);

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    bool HasParent() const { return FParent != nullptr; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);

    std::string Text();
    void SetText(const std::string& Value);
    std::string Caption() { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    int GetTextLen();
    void SetName(const std::string& NewName) override;

    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState Value) { FControlState = Value; }
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) {
        FShowHint = Value;
        FParentShowHint = false;
    }
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value) { FParentShowHint = Value; }
    // Shown over the control's client area (a windowed control's, or a non-windowed one's
    // rectangle on its parent) unless Screen->Cursor is set; crDefault: its window class's
    // cursor, the I-beam over an edit's text, else its parent's choice. A change shows at once
    // when the pointer is over the control and the mouse is not captured.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // Layout (Controls_Align.cpp). An aligned control fills its side of what is left of the
    // parent's client area (alTop, alBottom, alLeft, alRight in that order, each side stacked by
    // position; alClient the rest) whenever the parent's size or the aligned controls change.
    // Back to alNone it takes the bounds it had before it was aligned (the explicit bounds).
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    // A control that is not aligned keeps its distance to each anchored side of its parent's
    // client area as the parent resizes: both sides of a dimension anchored stretch it, neither
    // keeps its centre in proportion.
    TAnchors Anchors() const { return FAnchors; }
    // Aligned or anchored otherwise than at the top-left: its parent's layout moves it.
    bool TakesLayout() const { return FAlign != alNone || FAnchors != TAnchors{akLeft, akTop}; }
    void SetAnchors(TAnchors Value);
    TSizeConstraints* Constraints() const { return FConstraints; }
    void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
    // The bounds the control was given, before alignment changed them; written to form files
    // when they differ from the bounds or a file gave them.
    int32_t ExplicitLeft() const { return ExplicitBound(0); }
    int32_t ExplicitTop() const { return ExplicitBound(1); }
    int32_t ExplicitWidth() const { return ExplicitBound(2); }
    int32_t ExplicitHeight() const { return ExplicitBound(3); }
    void SetExplicitLeft(int32_t Value) { SetExplicit(0, Value); }
    void SetExplicitTop(int32_t Value) { SetExplicit(1, Value); }
    void SetExplicitWidth(int32_t Value) { SetExplicit(2, Value); }
    void SetExplicitHeight(int32_t Value) { SetExplicit(3, Value); }
    bool ExplicitStored(int Index) const;
    // The bounds a layout (alignment, anchors, scrolling) gives the control: a move that leaves
    // its explicit bounds and what anchoring keeps as they were.
    void SetAlignedBounds(const Windows::TRect& R);
    // Design-time properties kept and written back: the client size the control had in the
    // designer (two numbers; empty when no file gave it) and the help it is linked to.
    const std::vector<int64_t>& DesignSize() const { return FDesignSize; }
    void SetDesignSize(const std::vector<int64_t>& Value) { FDesignSize = Value; }
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType Value) { FHelpType = Value; }
    const std::string& HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const std::string& Value) { FHelpKeyword = Value; }
    int32_t HelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t Value) { FHelpContext = Value; }

    bool MouseCapture();
    void SetMouseCapture(bool Value);

    // Painting: Invalidate marks for a later paint; Update paints what is invalid now;
    // Repaint and Refresh do both.
    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    void Loaded() override;

    // Scales the control by M / D (a form read at D pixels per inch shown at M): see ChangeScale.
    void ScaleBy(int32_t M, int32_t D) { ChangeScale(M, D); }

    // Events.
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    void SetOnDblClick(TNotifyEvent Value) { FOnDblClick = std::move(Value); }
    void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
    void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    void SetOnResize(TNotifyEvent Value) { FOnResize = std::move(Value); }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    const TNotifyEvent& OnDblClick() const { return FOnDblClick; }
    const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
    const TMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
    const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
    const TNotifyEvent& OnResize() const { return FOnResize; }
    const TContextPopupEvent& OnContextPopup() const { return FOnContextPopup; }
    const TDragDropEvent& OnDragDrop() const { return FOnDragDrop; }
    const TDragOverEvent& OnDragOver() const { return FOnDragOver; }
    const TEndDragEvent& OnEndDock() const { return FOnEndDock; }
    const TEndDragEvent& OnEndDrag() const { return FOnEndDrag; }
    const TStartDockEvent& OnStartDock() const { return FOnStartDock; }
    const TStartDragEvent& OnStartDrag() const { return FOnStartDrag; }
    void SetOnContextPopup(TContextPopupEvent Value) { FOnContextPopup = std::move(Value); }
    void SetOnDragDrop(TDragDropEvent Value) { FOnDragDrop = std::move(Value); }
    void SetOnDragOver(TDragOverEvent Value) { FOnDragOver = std::move(Value); }
    void SetOnEndDock(TEndDragEvent Value) { FOnEndDock = std::move(Value); }
    void SetOnEndDrag(TEndDragEvent Value) { FOnEndDrag = std::move(Value); }
    void SetOnStartDock(TStartDockEvent Value) { FOnStartDock = std::move(Value); }
    void SetOnStartDrag(TStartDragEvent Value) { FOnStartDrag = std::move(Value); }

    // A DC for drawing this control outside a paint, and the window it came from.
    virtual Windows::HDC GetDeviceContext(Windows::HWND& WindowHandle);

    // The context menu a right-click or the keyboard's context-menu keys show (WMContextMenu),
    // in place of any the window would show itself; forgotten when it is freed.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    // The action whose Caption, Enabled, Hint and Visible the control shows, and which a click
    // executes unless the control has an OnClick of its own (Controls_Actions.cpp).
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* Value);

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void Resize();
    virtual void FontChanged();
    // Multiplies position, size and (unless it follows the parent's) font height by M / D with
    // ScaledValue. The edges scale, not the sizes, so controls that touched still touch; a
    // descendant scales what else it measures in pixels. Nothing happens when M equals D or
    // either is not positive.
    virtual void ChangeScale(int32_t M, int32_t D);
    // Invalidates the control's rectangle on its parent.
    void InvalidateControl(bool IsVisible, bool IsOpaque);
    void LinkRemoved(TComponent* AComponent) override;
    // Scales the size limits by M / D, as ChangeScale does for the control.
    void ScaleConstraints(int32_t M, int32_t D);
    // Asks the parent to lay out its aligned and anchored controls again.
    void RequestAlign();
    // Takes the present bounds and the parent's client size as what anchoring keeps.
    void UpdateAnchorRules();
    virtual TPopupMenu* GetPopupMenu() { return FPopupMenu; }
    // OnContextPopup.
    virtual void DoContextPopup(const Windows::TPoint& MousePos, bool& Handled);
    // The action changed (or was linked): the control takes what it shows of it. A descendant
    // with more to show (Checked) adds it.
    virtual void ActionChange(TBasicAction* Sender);

    // Handlers; each is the "inherited" of the same handler in a descendant.
    virtual void WMLButtonDown(TMessage& Message);
    virtual void WMLButtonDblClk(TMessage& Message);
    virtual void WMLButtonUp(TMessage& Message);
    virtual void WMRButtonDown(TMessage& Message);
    virtual void WMRButtonUp(TMessage& Message);
    virtual void WMMButtonDown(TMessage& Message);
    virtual void WMMButtonUp(TMessage& Message);
    virtual void WMMouseMove(TMessage& Message);
    // A context menu asked for at a point of the client area (or by the keyboard): OnContextPopup
    // first, which may handle it; else PopupMenu, when it pops up by itself; else the inherited
    // handling (the window's own menu, or the parent's). Result 1: a menu was shown.
    virtual void WMContextMenu(TMessage& Message);
    virtual void CMEnabledChanged(TMessage& Message);
    virtual void CMVisibleChanged(TMessage& Message);
    virtual void CMColorChanged(TMessage& Message);
    virtual void CMFontChanged(TMessage& Message);
    virtual void CMParentColorChanged(TMessage& Message);
    virtual void CMParentFontChanged(TMessage& Message);
    virtual void CMCtl3DChanged(TMessage& Message);
    virtual void CMParentCtl3DChanged(TMessage& Message);
    virtual void CMTextChanged(TMessage& Message);
    virtual void CMMouseEnter(TMessage& Message);
    virtual void CMMouseLeave(TMessage& Message);
    virtual void CMHitTest(TMessage& Message);
    virtual void CMFocusChanged(TMessage& Message);
    virtual void CMCursorChanged(TMessage& Message);

    int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TWinControl* FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    TFont* FFont = nullptr;
    bool FParentFont = true;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    TCursor FCursor = crDefault;
    std::string FText;
    TControlState FControlState;
    TControlStyle FControlStyle;
    TSizeConstraints* FConstraints = nullptr;

private:
    void SetExplicit(int Index, int32_t Value);
    int32_t ExplicitBound(int Index) const;
    // After SetBounds: what a move by code or the user means for the layout.
    void BoundsSet();
    void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
    void DoMouseUp(TMessage& Message, TMouseButton Button);
    // Hands the message to WindowProc, as Perform does with a message of its own.
    void Deliver(TMessage& Message) {
        if (FWindowProc)
            FWindowProc(Message);
        else
            WndProc(Message);
    }
    void SetZOrder(bool TopMost);

    TWndMethod FWindowProc;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    // Explicit bounds as Left, Top, Width, Height; which of them a file or code gave.
    Windows::TRect FExplicitBounds{0, 0, 0, 0};
    uint8_t FExplicitGiven = 0;
    bool FExplicitSet = false;  // until then the bounds are the explicit ones
    // What anchoring keeps: the bounds and the parent's client size they were taken at.
    Windows::TRect FAnchorBounds{0, 0, 0, 0};
    Windows::TPoint FAnchorParentSize{0, 0};
    bool FAligning = false;  // the bounds being set come from a layout
    std::vector<int64_t> FDesignSize;
    THelpType FHelpType = htContext;
    std::string FHelpKeyword;
    int32_t FHelpContext = 0;
    TNotifyEvent FOnClick, FOnDblClick, FOnResize;
    TMouseEvent FOnMouseDown, FOnMouseUp;
    TContextPopupEvent FOnContextPopup;
    TPopupMenu* FPopupMenu = nullptr;
    TBasicAction* FAction = nullptr;
    TDragDropEvent FOnDragDrop;
    TDragOverEvent FOnDragOver;
    TEndDragEvent FOnEndDock, FOnEndDrag;
    TStartDragEvent FOnStartDock, FOnStartDrag;
    TMouseMoveEvent FOnMouseMove;

    friend class TWinControl;
};

// ---- TWinControl ----
// A control with a window. The window is made on demand (Handle), parents first, and made
// again by RecreateWnd with the control's text, bounds, visibility, enabled state and focus.
// A descendant whose own handlers must see the window's last messages destroys the handle in
// its own destructor (DestroyHandle): by the time ~TWinControl runs only its handlers are left.
class TWinControl : public TControl {
    VCL_CLASS(TWinControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window, created with its parents' when it does not exist yet. Raises
    // EInvalidOperation "Control '<Name>' has no parent window" when there is no parent.
    Windows::HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // A window (of another toolkit, or none) to put the control in when it has no Parent.
    Windows::HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(Windows::HWND Value);
    void RecreateWnd();
    void DestroyHandle();
    Windows::WNDPROC DefWndProc() const { return FDefWndProc; }

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    Windows::TRect ClientRect() override;
    Windows::TPoint ClientOrigin() override;
    Windows::HDC GetDeviceContext(Windows::HWND& WindowHandle) override;

    // Children: the non-windowed ones first, then the windowed ones, each in insertion order.
    int ControlCount() const { return int(FControls.size() + FWinControls.size()); }
    TControl* Controls(int Index) const;
    bool ContainsControl(const TControl* Control) const;
    TControl* ControlAtPos(const Windows::TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
    // Sends Msg to every child control, stopping at the first one that answers non-zero.
    void NotifyControls(uint32_t Msg);
    void Broadcast(TMessage& Message);
    void PaintControls(Windows::HDC DC, TControl* First);

    // The parent's background, not Color, behind what the control paints (csParentBackground).
    bool ParentBackground() const { return FControlStyle.Contains(csParentBackground); }
    void SetParentBackground(bool Value);

    bool Showing() const { return FShowing; }
    bool Focused() const;
    virtual bool CanFocus();
    virtual void SetFocus();
    int TabOrder() const;
    void Loaded() override;
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    // Windowed children and theirs, depth first, each level in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& List) const;
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    void Invalidate() override;
    void Update() override;
    void Repaint() override;

    // Layout of the children (Controls_Align.cpp): DisableAlign and EnableAlign bracket changes
    // that lay out once at the end; Realign lays out now.
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();
    void Realign();
    bool AlignDisabled() const { return FAlignLevel > 0; }

    void SetOnEnter(TNotifyEvent Value) { FOnEnter = std::move(Value); }
    void SetOnExit(TNotifyEvent Value) { FOnExit = std::move(Value); }
    void SetOnKeyDown(TKeyEvent Value) { FOnKeyDown = std::move(Value); }
    void SetOnKeyUp(TKeyEvent Value) { FOnKeyUp = std::move(Value); }
    void SetOnKeyPress(TKeyPressEvent Value) { FOnKeyPress = std::move(Value); }
    const TNotifyEvent& OnEnter() const { return FOnEnter; }
    const TNotifyEvent& OnExit() const { return FOnExit; }
    const TKeyEvent& OnKeyDown() const { return FOnKeyDown; }
    const TKeyEvent& OnKeyUp() const { return FOnKeyUp; }
    const TKeyPressEvent& OnKeyPress() const { return FOnKeyPress; }

    // The window procedure of every window this library creates: it finds the control of the
    // window and hands it the message through WindowProc.
    static Windows::LRESULT StdWndProc(Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM WParam,
                                       Windows::LPARAM LParam);
    // What the application's loop asks of a keystroke before translating it: the control of
    // its window gets it first as a CN_ notification (dialog keys such as Tab are handled there).
    // True when consumed: the keystroke is then neither translated nor dispatched. A keystroke
    // let through is not reflected a second time when it is dispatched next.
    static bool IsKeyMsg(Windows::MSG& Msg);

protected:
    // The part of the client area aligned children share (a panel's inside its bevels).
    virtual void AdjustClientRect(Windows::TRect& Rect);
    // Lays out the aligned and anchored children; AControl (may be nil) is the one that asked,
    // placed first among those of its side at the same position.
    virtual void AlignControls(TControl* AControl, Windows::TRect& Rect);
    void AlignControl(TControl* AControl);
    virtual void CreateParams(TCreateParams& Params);
    // A control's BorderStyle as its window's style: bsSingle is the sunken edge, or a line without Ctl3D.
    void AddBorderStyle(TCreateParams& Params, TBorderStyle Style) const;
    // Scales the control, then its children.
    void ChangeScale(int32_t M, int32_t D) override;
    void ScaleControls(int32_t M, int32_t D);
    // Makes Params describe a window of the registered class ControlClassName (a native class):
    // its procedure becomes this control's DefWndProc.
    void CreateSubClass(TCreateParams& Params, const char* ControlClassName);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void CreateHandle();
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    void UpdateBounds();
    void UpdateShowing();
    void UpdateControlState();
    void RemoveFocus(bool Removing);

    // Painting: PaintHandler paints the window (PaintWindow), then its non-windowed children,
    // into the DC in WParam or, without one, between BeginPaint and EndPaint.
    void PaintHandler(TMessage& Message);
    // WM_PAINT for a control that paints itself: through PaintHandler even without children.
    void CustomPaintHandler(TMessage& Message);
    virtual void PaintWindow(Windows::HDC DC);

    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(uint32_t& Key);
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);

    virtual void WMPaint(TMessage& Message);
    virtual void WMEraseBkgnd(TMessage& Message);
    virtual void WMNCCalcSize(TMessage& Message);
    virtual void WMNCPaint(TMessage& Message);
    virtual void WMMove(TMessage& Message);
    virtual void WMSize(TMessage& Message);
    virtual void WMWindowPosChanged(TMessage& Message);
    virtual void WMSetFocus(TMessage& Message);
    virtual void WMKillFocus(TMessage& Message);
    virtual void WMSetFont(TMessage& Message);
    virtual void WMKeyDown(TMessage& Message);
    virtual void WMKeyUp(TMessage& Message);
    virtual void WMChar(TMessage& Message);
    virtual void WMNCDestroy(TMessage& Message);
    void WMLButtonDown(TMessage& Message) override;
    // One over a control without a window goes to that control first.
    void WMContextMenu(TMessage& Message) override;
    virtual void CNKeyDown(TMessage& Message);
    virtual void CMEnter(TMessage& Message);
    virtual void CMExit(TMessage& Message);
    virtual void CMShowingChanged(TMessage& Message);
    virtual void CMRecreateWnd(TMessage& Message);
    virtual void CMDialogKey(TMessage& Message);
    // A character the focused control does not take (no DLGC_WANTCHARS), or any with Alt, goes
    // to the form as CM_DIALOGCHAR, which every control hears until one answers (Result 1).
    virtual void CNChar(TMessage& Message);
    virtual void CMDialogChar(TMessage& Message);
    // HTCLIENT of its own window: Screen->Cursor when set, else the non-windowed child's under
    // the pointer, else its own; crDefault for all of them: the inherited handling (the window
    // class's cursor), as it is for every other area.
    virtual void WMSetCursor(TMessage& Message);
    virtual void CMInvalidate(TMessage& Message);
    void CMEnabledChanged(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMCtl3DChanged(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;

    Windows::HWND FHandle = nullptr;
    Windows::WNDPROC FDefWndProc = nullptr;
    bool FTabStop = false;
    bool FShowing = false;

private:
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool IsControlMouseMsg(TMessage& Message);

    Windows::HWND FParentWindow = nullptr;
    std::vector<TControl*> FControls;     // non-windowed children
    std::vector<TWinControl*> FWinControls;  // windowed children
    std::vector<TWinControl*> FTabList;
    int FTabOrderRead = -1;  // the tab order a form file gave, applied once reading is over
    int FAlignLevel = 0;
    bool FAlignPending = false;  // a layout asked for while disabled
    bool FRealigning = false;
    int FLayoutChildren = 0;  // children that take layout: none, and a layout moves nothing
    TNotifyEvent FOnEnter, FOnExit;
    TKeyEvent FOnKeyDown, FOnKeyUp;
    TKeyPressEvent FOnKeyPress;
    // Where this control last stood in its parent's FTabList: checked before it is believed, and
    // the whole list numbered anew when it is stale, so a form of many controls reads and writes
    // its tab orders in linear time.
    mutable size_t FTabIndex = 0;
    void NumberTabList() const;

    friend class TControl;
};

// ---- TGraphicControl, TCustomControl, TControlCanvas ----
// Binds a canvas to a DC for one paint, locked, and unbinds it whatever happens.
class TCanvasPaintBinding {
public:
    TCanvasPaintBinding(TCanvas* Canvas, Windows::HDC DC) : FCanvas(Canvas) {
        FCanvas->Lock();
        FCanvas->SetHandle(DC);
    }
    ~TCanvasPaintBinding() {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
    }
    TCanvasPaintBinding(const TCanvasPaintBinding&) = delete;
    TCanvasPaintBinding& operator=(const TCanvasPaintBinding&) = delete;

private:
    TCanvas* FCanvas;
};

// A canvas on a control. Unless a DC is given with SetHandle (which it only borrows), it
// draws through a DC of the control it takes from the window on first use and gives back in
// FreeHandle, SetHandle(0) or on destruction.
class TControlCanvas : public TCanvas {
    VCL_CLASS(TControlCanvas)
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* AControl);
    void SetHandle(Windows::HDC Value) override;
    void FreeHandle();
    void UpdateTextFlags() {}
    // Gives back every DC taken from that window (nullptr: from any window).
    static void FreeDeviceContexts(Windows::HWND Window);

protected:
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    Windows::HDC FDeviceContext = nullptr;
    Windows::HWND FWindowHandle = nullptr;
};

// A control without a window that paints on its parent's.
class TGraphicControl : public TControl {
    VCL_CLASS(TGraphicControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const { return FCanvas; }
    void Dispatch(TMessage& Message) override;

protected:
    virtual void Paint() {}
    virtual void WMPaint(TMessage& Message);

private:
    TControlCanvas* FCanvas;
};

// A windowed control that paints itself on a canvas.
class TCustomControl : public TWinControl {
    VCL_CLASS(TCustomControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* Canvas() const { return FCanvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(Windows::HDC DC) override;
    void WMPaint(TMessage& Message) override;

private:
    TControlCanvas* FCanvas;
};

// ---- TPaintBox ----
// A rectangle on its parent that OnPaint draws on.
class TPaintBox : public TGraphicControl {
    VCL_CLASS(TPaintBox)
public:
    explicit TPaintBox(TComponent* AOwner);
    void SetOnPaint(TNotifyEvent Value) { FOnPaint = std::move(Value); }

protected:
    void Paint() override;

private:
    TNotifyEvent FOnPaint;
};

// ---- hidden windows of the class library ----
// A hidden window of one class shared by the class library's own (a timer's, the popup menus'),
// whose messages go to Method; nil when the platform gives no window. Every class that needs
// one takes it here, so that no two register that class with procedures of their own.
using TUtilWindowProc = std::function<Windows::LRESULT(Windows::HWND, Windows::UINT, Windows::WPARAM, Windows::LPARAM)>;
Windows::HWND AllocateHWnd(TUtilWindowProc Method);
// Destroys a window from AllocateHWnd (nil: nothing) and its method with it.
void DeallocateHWnd(Windows::HWND Wnd);

// ---- TTimer ----
inline constexpr const char* SNoTimers = "Not enough timers available";

// Calls OnTimer every Interval ms while Enabled, from the message loop: a timer of a hidden
// window of its own (Controls_Timer.cpp). No timer runs while Interval is 0, OnTimer is
// unassigned or the component is being designed. What OnTimer raises goes to
// Application->HandleException. Raises EOutOfResources (SNoTimers) when the platform has no
// timer or window to give.
class TTimer : public TComponent {
    VCL_CLASS(TTimer)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);
    void SetDesigning(bool Value, bool SetChildren = true) override;

protected:
    virtual void Timer();

private:
    Windows::LRESULT WndProc(Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM WParam, Windows::LPARAM LParam);
    void UpdateTimer();

    Windows::HWND FWindowHandle = nullptr;
    uint32_t FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
};

// ---- helpers ----
// MulDiv(Value, M, D) (rounded to nearest, halves away from zero) for D > 0, saturated at the
// 32-bit range where MulDiv would fail: scaling takes sizes from form files.
int32_t ScaledValue(int64_t Value, int32_t M, int32_t D);
// The control whose window this is; nullptr for a window of no control.
TWinControl* FindControl(Windows::HWND Handle);
// The control with the mouse captured (a non-windowed one through its parent's window).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// The deepest visible control at a screen point, non-windowed ones included.
TControl* FindDragTarget(const Windows::TPoint& Pos, bool AllowDisabled);
TWinControl* FindVCLWindow(const Windows::TPoint& Pos);
// What an action gives a control is the action's to store: the published lists' Stored test.
bool NotFromAction(TControl* C);

inline constexpr const char* SParentRequired = "Control '%s' has no parent window";
inline constexpr const char* SCannotFocus = "Cannot focus a disabled or invisible window";
inline constexpr const char* SControlParentSetToSelf = "A control cannot have itself as its parent";

}  // namespace Vcl
