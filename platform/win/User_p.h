// Internals of the USER stand-in shared by its sources: window classes and windows, their
// geometry and invalid state, window DCs, the message queue, input state and the display.
// Not installed. Single-threaded: the window system belongs to the thread that runs it.
//
// Sections: window classes · windows · the window system's state · geometry and shapes ·
// painting · window DCs · the queue · timers · input · cursors · the display.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/Gdi_p.h"
#include "platform/win/User.h"

namespace Windows::detail {

// ---- window classes ----
struct TWndClass {
    std::string Name;
    std::string MenuName;
    WNDCLASS Info{};  // lpszClassName and lpszMenuName point into the strings above
    ATOM Atom = 0;
};

// ---- windows ----
struct TWindow;

// A child as its parent's clipping sees it: its rectangle in the parent's client coordinates.
struct TChildBox {
    TWindow* Window;
    TRect Rect;
    bool Visible;
};

// The children of a window with many, filed by the grid cells their rectangles meet, so that a
// hit test looks only at the few whose rectangle meets the point's cell.
struct TChildCells {
    uint64_t Seen = 0;  // the ChildrenVersion it was filed at
    bool Usable = false;
    int64_t Left = 0, Top = 0, CellWidth = 1, CellHeight = 1;  // W's client coordinates
    int64_t Cols = 0, Rows = 0;
    std::vector<uint32_t> Start;  // per cell, where its children begin in Items; one more at the end
    std::vector<uint32_t> Items;  // indices into ChildBoxes, topmost first within a cell
};

struct TWindow {
    HWND Handle = nullptr;
    std::shared_ptr<TWndClass> Class;
    WNDPROC Proc = nullptr;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    intptr_t UserData = 0;
    intptr_t Id = 0;
    std::vector<uint8_t> Extra;  // the class's cbWndExtra bytes
    std::string Text;
    HWND Parent = nullptr;  // WS_CHILD windows only
    HWND Owner = nullptr;   // a top-level window created with a parent
    int OwnedCount = 0;     // the top-level windows this one owns, alive
    std::vector<HWND> Children;  // z-order, topmost first
    // Children looked up once, in the same order, with their rectangles and visibility; rebuilt
    // when any window's place in a child list, rectangle or visibility changed.
    mutable std::vector<TWindow*> ChildWindows;
    mutable std::vector<TChildBox> ChildBoxes;
    mutable uint64_t ChildrenSeen = 0;
    mutable TChildCells Cells;
    TRect Rect;    // parent's client coordinates (screen coordinates for a top-level window)
    TRect Client;  // window coordinates
    bool HasRegion = false;
    TPixRegion Region;  // window coordinates

    // What needs painting: the client area's update region (client coordinates), whether
    // WM_ERASEBKGND is due, whether WM_NCPAINT is due.
    TPixRegion Update;
    bool Erase = false;
    bool FrameInvalid = false;
    bool InternalPaint = false;
    bool EraseFailed = false;  // the last WM_ERASEBKGND did not erase: BeginPaint's fErase
    bool ListedForPaint = false;  // in TUserState::ToPaint
    // Where the window stands in a walk of every window (a window before its children,
    // children topmost first) and one past its last descendant, as of TUserState::OrderSeen.
    uint32_t Order = 0;
    uint32_t OrderEnd = 0;

    // VisibleRegion without and with the children cut out, as of ChildrenVersion VisibleSeen.
    mutable TPixRegion Visible[2];
    mutable uint64_t VisibleSeen[2] = {0, 0};

    // Top-level windows only: the pixels the window and its children paint into.
    std::vector<uint32_t> Backing;
    int32_t BackingWidth = 0;
    int32_t BackingHeight = 0;

    bool Destroying = false;

    int32_t Width() const { return Rect.Width(); }
    int32_t Height() const { return Rect.Height(); }
    bool IsChild() const { return Parent != nullptr; }
};

// ---- the window system's state ----
enum class TEntryKind : uint8_t { Posted, MouseMove, MouseDown, MouseUp, Key };

// A queued message. Input entries get their window (and, for the mouse, their message and
// coordinates) when they are taken from the queue, as the platform's input does: a click
// followed by typing reaches the window the click focused.
struct TQueued {
    TEntryKind Kind = TEntryKind::Posted;
    bool Resolved = true;
    int Button = 0;  // mouse entries: 0 left, 1 right, 2 middle
    uint64_t Seq = 0;
    MSG Msg{};
};

struct TWindowDC {
    HWND Wnd = nullptr;
    bool Whole = false;     // the window DC (frame included) rather than the client DC
    bool HasPaintClip = false;
    TPixRegion PaintClip;   // BeginPaint's update region, device coordinates
};

// A window listed for painting and its TWindow::Order when listed or last sorted.
struct TListedWindow {
    uint32_t Order;
    HWND Wnd;
};

// A timer SetTimer made: due when TimerClock() reaches Due.
struct TTimerEntry {
    HWND Wnd = nullptr;  // nil: a thread timer
    UINT_PTR Id = 0;
    UINT Interval = 0;   // ms, clamped
    TIMERPROC Proc = nullptr;
    DWORD Due = 0;
    uint64_t Seq = 0;    // when it was set or last fired: the order of timers due at one moment
};

struct TLastClick {
    HWND Wnd = nullptr;
    int Button = -1;
    DWORD Time = 0;
    TPoint Pt;
};

constexpr UINT DefaultCaretBlinkTime = 530;  // ms

struct TUserState {
    std::unordered_map<std::string, std::shared_ptr<TWndClass>> Classes;  // by lower-case name
    ATOM NextAtom = 0xC000;

    std::unordered_map<uintptr_t, std::unique_ptr<TWindow>> Windows;
    uintptr_t NextWindow = 1;
    std::vector<HWND> TopLevels;  // z-order, topmost first
    // Moves on when a window joins, leaves, moves, resizes, shows or hides, or its client area or
    // window region changes.
    uint64_t ChildrenVersion = 1;
    int Cascade = 0;

    std::unordered_map<HDC, TWindowDC> WindowDCs;
    // Every window that may need painting (and some that no longer do), so that finding none
    // costs nothing; ToPaintIncomplete when one could not be added. From ToPaintHead on; the
    // first ToPaintSorted of those are in walk order (TWindow::Order as of OrderSeen).
    std::vector<TListedWindow> ToPaint;
    size_t ToPaintHead = 0;
    size_t ToPaintSorted = 0;
    bool ToPaintIncomplete = false;
    uint64_t OrderSeen = 0;  // the ChildrenVersion the windows' Order was numbered at

    std::deque<TQueued> Queue;
    uint64_t NextSeq = 1;
    bool QuitPending = false;
    int QuitCode = 0;

    HWND Focus = nullptr;
    HWND Capture = nullptr;
    HWND MouseWindow = nullptr;  // the window the last mouse message went to
    TPoint Cursor;
    DWORD Clock = 1000;  // simulated milliseconds
    std::array<bool, 256> AsyncDown{};   // as the input happened
    std::array<uint8_t, 256> KeyState{};  // as of the input taken from the queue: 0x80 down, 1 toggled
    TLastClick LastClick;
    HWND MenuWindow = nullptr;  // while a menu is tracked, its window: keystrokes go there

    std::vector<TTimerEntry> Timers;
    uint64_t NextTimerSeq = 1;
    UINT_PTR NextThreadTimer = 1;
    UINT CaretBlinkTime = DefaultCaretBlinkTime;

    int32_t ScreenWidth = 1280;
    int32_t ScreenHeight = 1024;
    size_t Beeps = 0;
};

TUserState& User();

// The window behind a handle; nil for an unknown or destroyed one.
TWindow* LookupWindow(HWND Wnd);
// W's live children, topmost first; valid until a window is created, destroyed, reparented,
// restacked, moved, resized, shown or hidden.
const std::vector<TWindow*>& ChildWindowsOf(const TWindow& W);
const std::vector<TChildBox>& ChildBoxesOf(const TWindow& W);
void ChildrenChanged();
// Indices into ChildBoxesOf(W) of the children whose rectangle may hold P (W's client
// coordinates), topmost first; false when W has too few children to file: look at them all.
bool ChildrenNear(const TWindow& W, TPoint P, const uint32_t*& First, size_t& Count);
// The siblings list W lives in (its parent's children or the top-level windows).
std::vector<HWND>& SiblingsOf(const TWindow& W);
bool IsAncestorOrSelf(HWND Ancestor, HWND Wnd);

// ---- geometry and shapes ----
TWindow* TopLevelOf(TWindow& W);
// W's top-left corner in its top-level window's coordinates (its backing store).
TPoint OriginInTopLevel(const TWindow& W);
// W's top-left corner and its client area's top-left corner in screen coordinates.
TPoint ScreenOrigin(const TWindow& W);
TPoint ScreenClientOrigin(const TWindow& W);
// W and all its ancestors have WS_VISIBLE.
bool IsVisibleChain(const TWindow& W);
// Rect ∩ window region, in the parent's client coordinates; empty when W is not WS_VISIBLE.
TPixRegion ShapeInParent(const TWindow& W);
// What of W shows, in its top-level window's coordinates: its shape ∩ each ancestor's client
// area and shape, minus the visible siblings above it and above each ancestor, minus its own
// visible children when ClipChildren.
// Kept with the window until the window tree next changes.
const TPixRegion& VisibleRegion(const TWindow& W, bool ClipChildren);
// Numbers every window in walk order (TWindow::Order) unless the tree is unchanged since.
void NumberWindows();
// Whether W's shape (its rectangle and window region) holds P, in its parent's client coordinates.
bool ShapeHolds(const TWindow& W, TPoint P);
// The client rectangle DefWindowProc answers to WM_NCCALCSIZE, window coordinates.
// QIV_DPI, when set to a resolution in range; else the display's; else 96.
int32_t ScreenPixelsPerInch();
// The sizing frame and the caption bar of a top-level window the stand-in frames itself, in
// pixels at the screen's resolution (4 and 20 at 96 pixels per inch), and the caption's text height.
struct TCaptionFrame {
    int32_t Frame, Caption, TextHeight;
};
TCaptionFrame CaptionFrame(int32_t Dpi = ScreenPixelsPerInch());
TRect DefaultClientRect(DWORD Style, DWORD ExStyle, bool TopLevel, int32_t Width, int32_t Height,
                        int32_t Dpi = ScreenPixelsPerInch());

// ---- painting ----
enum class TChildren : uint8_t { Default, All, None };  // RDW_ALLCHILDREN / RDW_NOCHILDREN
// Adds Area (window coordinates; nil: the whole window) to what W must paint; Frame marks the
// frame for WM_NCPAINT. Children are included as RedrawWindow includes them: always with All,
// never with None, by default unless W has WS_CLIPCHILDREN; their frames where the area
// reaches them.
void InvalidateWindowArea(TWindow& W, const TPixRegion* Area, bool Erase, bool Frame, TChildren Children);
// Area in Parent's client coordinates, left uncovered by a child: whatever shows there repaints.
void InvalidateExposed(HWND Parent, const TPixRegion& Area);
bool NeedsPaint(const TWindow& W);
// Call whenever W's update region, frame or internal paint flag is set.
void ListForPaint(TWindow& W);
// WM_NCPAINT if the frame is invalid, WM_ERASEBKGND if due, then WM_PAINT, sent now.
void PaintSequence(HWND Wnd);
// The first visible window needing paint, parents before children; nil when none. With Wnd,
// only that window counts.
HWND FindWindowToPaint(HWND Wnd);
// The class background as a colour; false when the class has none the stand-in can fill.
bool ClassBackground(const TWindow& W, COLORREF& Color);
// DefWindowProc's WM_NCPAINT and WM_ERASEBKGND.
void DrawDefaultFrame(HWND Wnd);
LRESULT EraseWithClassBrush(HWND Wnd, HDC DC);

// ---- window DCs ----
// A DC drawing into the top-level window's backing store, clipped to what of Wnd shows.
// WholeWindow: origin at the window's top-left, frame included; else the client area's.
HDC GetWindowDCFor(HWND Wnd, bool WholeWindow);
// Frees a DC GetWindowDCFor or BeginPaint handed out for Wnd; false for anything else.
bool ReleaseWindowDC(HWND Wnd, HDC DC);
// Recomputes where every outstanding window DC draws and what it may touch; the window tree
// changed (geometry, visibility, z-order, regions, a backing store recreated).
void RefreshWindowDCs();
// Wnd's shape changed: its visible part is worked out now and the DCs kept for reuse get room
// for it, so that its next paint takes nothing from the heap.
void PrepareWindowPaint(HWND Wnd);
// Frees the outstanding DCs of a window being destroyed.
void DropWindowDCs(HWND Wnd);

// ---- the queue ----
void Enqueue(TQueued Entry, bool AtFront = false);
// Removes what is queued for Wnd (a window being destroyed).
void PurgeQueue(HWND Wnd);
LRESULT CallProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Whether the last Testing::ProcessPending stopped at its bound instead of running dry.
bool ProcessPendingStalled();

// ---- timers ----
// The milliseconds timers count: the simulated clock (TUserState::Clock) unless the display runs
// on the real one, then the monotonic clock. Differences are taken modulo 2^32.
DWORD TimerClock();
// Whether a timer's WM_TIMER may go to a taker asking for Wnd (nil: any; −1: thread messages).
bool TimerPasses(const TTimerEntry& T, HWND Wnd);
// The WM_TIMER of the timer due first of those passing; with Remove its next interval starts.
bool TakeTimer(MSG* Out, HWND Wnd, bool Remove);
// Milliseconds until a passing timer is due (0: one is); −1 when none passes.
int UntilTimer(HWND Wnd);
// Whether Proc is the procedure of Wnd's live timer Id.
bool IsTimerProc(HWND Wnd, UINT_PTR Id, TIMERPROC Proc);
// A window being destroyed takes its timers along.
void KillTimersOf(HWND Wnd);
// The display changed, and with it the clock: every timer counts its interval from now.
void RestartTimers();

// ---- input ----
// The display and the simulator hand input over through these; it is queued in order.
void InputMouseMove(TPoint Screen);
void InputMouseButton(int Button, bool Down);
// Marked: the character already follows in the queue, so TranslateMessage leaves it alone.
void InputKey(int VirtKey, bool Down, bool Marked = false);
void InputChar(uint32_t CodePoint, bool Sys = false);
// Gives an input entry its window and message; false when it goes nowhere.
bool ResolveInput(TQueued& Entry);
// The character a key makes with the given modifiers (0: none), as a US keyboard types it.
uint32_t CharForKey(int VirtKey, bool Shift, bool Ctrl, bool Alt);
// The window under a screen point and its WM_NCHITTEST answer, honouring HTTRANSPARENT; a
// disabled window is found (and swallows the input) but not asked.
HWND HitTest(TPoint Screen, LRESULT* Hit);
// Focus, capture and mouse tracking let go of Wnd and its descendants (hidden, disabled,
// destroyed).
void LoseFocusWithin(HWND Wnd);
void LoseCaptureWithin(HWND Wnd);
void ForgetMouseWindow(HWND Wnd);
// Keystrokes whose character already follows carry this bit in LParam (one the platform leaves
// unused).
constexpr LPARAM KeyCharQueued = LPARAM(1) << 25;

// ---- cursors ----
// Sends WM_SETCURSOR for mouse input at Screen over Under (not captured), Hit its hit-test answer.
void SetCursorForInput(HWND Under, LRESULT Hit, UINT MouseMsg, TPoint Screen);
// DefWindowProc's WM_SETCURSOR.
LRESULT DefaultSetCursor(HWND Wnd, WPARAM WParam, LPARAM LParam);
// The look a cursor shows, by its cursor-theme name ("default", "text", ...); nil for an unknown
// handle.
const char* CursorLook(HCURSOR Cursor);

// ---- the display ----
// Where windows show. Headless by default; a real-window display replaces it and hands input
// back through the Input* calls.
class TDisplay {
public:
    virtual ~TDisplay() = default;
    // A top-level window was created, moved, resized, shown, hidden, restacked or destroyed.
    virtual void WindowChanged(HWND TopLevel) = 0;
    // Pixels of a top-level window's backing store changed inside Dirty (window coordinates).
    virtual void Present(HWND TopLevel, const TRect& Dirty) = 0;
    // Waits up to TimeoutMs (negative: as long as it takes) for input and hands it over; false
    // when nothing arrived, and when nothing ever can (headless).
    virtual bool WaitForEvents(int TimeoutMs) = 0;
    // Whether waiting can bring input: false headless (the simulator queues its input directly)
    // and once the display is gone; GetMessage then gives up instead of waiting.
    virtual bool CanWait() const { return false; }
    // Timers run on the real monotonic clock rather than the simulated one tests move.
    virtual bool RealClock() const { return false; }
    // A window manager draws the frame and caption of captioned top-level windows outside them:
    // the whole window is client area and nothing of the frame is drawn here.
    virtual bool FramesTopLevels() const { return false; }
    // The screen resolution the display's desktop asks for, pixels per inch; 0: no preference.
    virtual int32_t PixelsPerInch() const { return 0; }
    // Rings the bell, for MessageBeep.
    virtual void Bell() {}
    // The pointer over TopLevel is to look like Cursor (nil: no pointer shown).
    virtual void PointerChanged(HWND /*TopLevel*/, HCURSOR /*Cursor*/) {}
    // A tracked menu opened (its first window) or closed (nil): while it is open, the pointer
    // and the keyboard go to it wherever they are used.
    virtual void GrabInput(HWND /*MenuWindow*/) {}
};
TDisplay& Display();
void SetDisplay(std::unique_ptr<TDisplay> D);  // nil: back to headless

// (Re)creates a top-level window's backing store at its size, keeping what overlaps and filling
// the rest with the class background.
void ResizeBacking(TWindow& W);

// ---- screen resolution ----
// A whole or decimal number of pixels per inch, rounded to the nearest whole; 0 when Text is
// not one or lies outside MinPixelsPerInch..MaxPixelsPerInch.
int32_t ParsePixelsPerInch(const char* Text);
// The Xft.dpi entry of an X resource string (XResourceManagerString); 0 without a valid one.
int32_t XftDpiFromResources(const char* Resources);

// ---- the desktop's settings ----
// The integer settings of an XSETTINGS manager's _XSETTINGS_SETTINGS property, by name; false,
// and Integers empty, when the bytes are no such property (cut short, of a byte order or a
// setting type there is none of, or fewer records than they count).
bool ParseXSettings(const uint8_t* Data, size_t Size, std::map<std::string, int32_t>& Integers);
// What they say of the caret, as GTK reads them: Net/CursorBlink 0 stops the blinking
// (INFINITE); else Net/CursorBlinkTime, a whole cycle of at least 100 ms, gives the blink time as
// half of it. 0 when they say nothing of it.
UINT CaretBlinkTimeFromXSettings(const std::map<std::string, int32_t>& Integers);
void PresentWindow(HWND Wnd, const TRect& DirtyInWindow);

}  // namespace Windows::detail
