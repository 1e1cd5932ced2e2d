// Painting: invalid state, the paint sequence, window DCs, the default frame and background.
//
// Sections: invalid state · the paint sequence · window DCs · solid fills and the default
// frame · invalidation calls · BeginPaint and EndPaint.
//
// Each window keeps its client area's update region (client coordinates), whether its
// background is due for erasing and whether its frame is due for WM_NCPAINT. Nothing paints
// when something is invalidated: the queue turns invalid windows into WM_PAINT once it has
// nothing else to deliver, and UpdateWindow / RDW_UPDATENOW paint at once.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <new>
#include <vector>

#include "platform/win/Kernel.h"
#include "platform/win/User_p.h"

namespace Windows::detail {
namespace {

void Subtract(TPixRegion& R, const TPixRegion& Cut) {
    pixman_region32_subtract(R.get(), R.get(), const_cast<pixman_region32_t*>(Cut.get()));
}

TRect Bounds(const TPixRegion& R) {
    if (R.Empty()) return TRect{};
    const pixman_box32_t* E = pixman_region32_extents(const_cast<pixman_region32_t*>(R.get()));
    return TRect{E->x1, E->y1, E->x2, E->y2};
}

// Windows outside an area's bounds are untouched by it: no need to visit them.
bool Overlaps(const TRect& A, const TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool IncludesChildren(const TWindow& W, TChildren Mode) {
    return Mode == TChildren::All || (Mode == TChildren::Default && !(W.Style & WS_CLIPCHILDREN));
}

HDC NewWindowDC(HWND Wnd, bool Whole, const TPixRegion* PaintClip);

}  // namespace

// ---- invalid state ----
namespace {

enum class TFrame : uint8_t { Keep, IfReached, Mark };

// The regions one level of an invalidation works in, kept so that their storage is reused:
// invalidating a shaped window takes nothing from the heap once they have grown.
struct TInvalidateScratch {
    TPixRegion Area, Client, Union;
};

TInvalidateScratch& InvalidateScratch(size_t Depth) {
    static std::deque<TInvalidateScratch> Levels;
    while (Levels.size() <= Depth) Levels.emplace_back();
    return Levels[Depth];
}

// Whether invalidating W again could change nothing: its whole client area is invalid already,
// to be erased if asked, and the frame and the children are not concerned. A form whose every
// control is told to repaint at once (a focus change) then costs no region arithmetic per control.
bool InvalidAlready(const TWindow& W, bool Erase, TFrame Frame, TChildren Children) {
    if (Frame != TFrame::Keep || !W.ListedForPaint || (Erase && !W.Erase)) return false;
    if (IncludesChildren(W, Children) && !W.Children.empty()) return false;
    int Count = 0;
    const pixman_box32_t* B = W.Update.Boxes(&Count);
    return Count == 1 && B->x1 == 0 && B->y1 == 0 && B->x2 == W.Client.Width() && B->y2 == W.Client.Height();
}

void InvalidateArea(TWindow& W, const TPixRegion* Area, bool Erase, TFrame Frame, TChildren Children,
                    size_t Depth = 0) {
    if (InvalidAlready(W, Erase, Frame, Children)) return;
    TInvalidateScratch& S = InvalidateScratch(Depth);
    const TRect Whole{0, 0, W.Width(), W.Height()};
    TPixRegion& A = S.Area;
    if (W.HasRegion) {
        if (Area) {
            S.Union.SetIntersection(*Area, Whole);
            A.SetIntersection(S.Union, W.Region);
        } else {
            A.SetIntersection(W.Region, Whole);
        }
    } else if (Area) {
        A.SetIntersection(*Area, Whole);
    } else {
        A = TPixRegion(Whole);
    }
    if (A.Empty()) return;
    TPixRegion& C = S.Client;
    C.SetIntersection(A, W.Client);
    if (Frame == TFrame::Mark) W.FrameInvalid = true;
    if (Frame == TFrame::IfReached && !(C == A)) W.FrameInvalid = true;  // some of it lies outside the client area
    if (W.FrameInvalid) ListForPaint(W);
    if (C.Empty()) return;
    C.Translate(-W.Client.Left, -W.Client.Top);
    S.Union.SetUnion(W.Update, C);
    W.Update.Swap(S.Union);
    ListForPaint(W);
    if (Erase) W.Erase = true;
    if (!IncludesChildren(W, Children)) return;
    // A child's frame under the area repaints with it: the parent may paint over it.
    const TChildren Next = Children == TChildren::All ? TChildren::All : TChildren::Default;
    const TRect CB = Bounds(C);
    for (TWindow* CW : ChildWindowsOf(W)) {
        if (!(CW->Style & WS_VISIBLE) || !Overlaps(CB, CW->Rect)) continue;
        C.Translate(-CW->Rect.Left, -CW->Rect.Top);
        InvalidateArea(*CW, &C, Erase, TFrame::IfReached, Next, Depth + 1);
        C.Translate(CW->Rect.Left, CW->Rect.Top);
    }
}

}  // namespace

void InvalidateWindowArea(TWindow& W, const TPixRegion* Area, bool Erase, bool Frame, TChildren Children) {
    InvalidateArea(W, Area, Erase, Frame ? TFrame::Mark : TFrame::Keep, Children);
}

void InvalidateExposed(HWND Parent, const TPixRegion& Area) {
    TWindow* P = LookupWindow(Parent);
    if (!P) return;
    TPixRegion A = Area;
    A.Translate(P->Client.Left, P->Client.Top);
    InvalidateWindowArea(*P, &A, true, false, TChildren::All);
}

namespace {

// Area in window coordinates.
void ValidateWindowArea(TWindow& W, const TPixRegion& Area, UINT Flags, TChildren Children) {
    TPixRegion C = Area;
    C.IntersectRect(W.Client);
    C.Translate(-W.Client.Left, -W.Client.Top);
    Subtract(W.Update, C);
    if (W.Update.Empty()) W.Erase = false;
    if (Flags & RDW_NOERASE) W.Erase = false;
    if (Flags & RDW_NOFRAME) W.FrameInvalid = false;
    if (Flags & RDW_NOINTERNALPAINT) W.InternalPaint = false;
    if (!IncludesChildren(W, Children)) return;
    const TChildren Next = Children == TChildren::All ? TChildren::All : TChildren::Default;
    for (HWND Ch : W.Children) {
        TWindow* CW = LookupWindow(Ch);
        if (!CW) continue;
        TPixRegion CA = C;
        CA.Translate(-CW->Rect.Left, -CW->Rect.Top);
        ValidateWindowArea(*CW, CA, Flags, Next);
    }
}

}  // namespace

bool NeedsPaint(const TWindow& W) { return W.FrameInvalid || W.InternalPaint || !W.Update.Empty(); }

void ListForPaint(TWindow& W) {
    if (W.ListedForPaint) return;
    try {
        User().ToPaint.push_back(TListedWindow{W.Order, W.Handle});
        W.ListedForPaint = true;
    } catch (const std::bad_alloc&) {
        User().ToPaintIncomplete = true;  // the next search walks every window
    }
}

namespace {

// Brings the listed windows into walk order: renumbers the windows when the tree changed and
// sorts whatever was listed since the last time. Drops the windows that are gone or painted.
void OrderListedForPaint() {
    TUserState& S = User();
    auto& L = S.ToPaint;
    const uint64_t Numbered = S.OrderSeen;
    NumberWindows();
    const bool Renumbered = S.OrderSeen != Numbered;
    if (!Renumbered && S.ToPaintHead + S.ToPaintSorted == L.size()) return;
    // Listed in walk order already, as an invalidation of a whole tree lists them: nothing to sort.
    if (!Renumbered) {
        size_t I = S.ToPaintHead + S.ToPaintSorted;
        if (I == S.ToPaintHead) ++I;
        while (I < L.size() && L[I - 1].Order < L[I].Order) ++I;
        if (I == L.size()) {
            S.ToPaintSorted = L.size() - S.ToPaintHead;
            return;
        }
    }
    L.erase(L.begin(), L.begin() + ptrdiff_t(S.ToPaintHead));
    L.erase(std::remove_if(L.begin(), L.end(),
                           [](TListedWindow& E) {
                               TWindow* W = LookupWindow(E.Wnd);
                               if (W && NeedsPaint(*W)) {
                                   E.Order = W->Order;
                                   return false;
                               }
                               if (W) W->ListedForPaint = false;
                               return true;
                           }),
            L.end());
    std::sort(L.begin(), L.end(), [](const TListedWindow& A, const TListedWindow& B) { return A.Order < B.Order; });
    S.ToPaintHead = 0;
    S.ToPaintSorted = L.size();
}

// The first listed window in walk order from From on and before To that shows and needs
// painting; nil when none. The list must be in order (OrderListedForPaint).
HWND NextListedForPaint(uint32_t From, uint32_t To) {
    TUserState& S = User();
    auto& L = S.ToPaint;
    // What was painted or went away at the front goes now, so the list stays short.
    while (S.ToPaintHead < L.size()) {
        TWindow* W = LookupWindow(L[S.ToPaintHead].Wnd);
        if (W && NeedsPaint(*W)) break;
        if (W) W->ListedForPaint = false;
        ++S.ToPaintHead;
        --S.ToPaintSorted;
    }
    if (S.ToPaintHead == L.size()) {
        L.clear();
        S.ToPaintHead = S.ToPaintSorted = 0;
        return nullptr;
    }
    const auto ByOrder = [](const TListedWindow& E, uint32_t O) { return E.Order < O; };
    auto It = std::lower_bound(L.begin() + ptrdiff_t(S.ToPaintHead), L.end(), From, ByOrder);
    while (It != L.end() && It->Order < To) {
        const TWindow* W = LookupWindow(It->Wnd);
        if (!W || !NeedsPaint(*W)) {
            ++It;
            continue;
        }
        // A hidden window hides its whole tree: go past it.
        const TWindow* Hidden = nullptr;
        for (const TWindow* C = W; C && !Hidden; C = LookupWindow(C->Parent))
            if (!(C->Style & WS_VISIBLE)) Hidden = C;
        if (!Hidden) return It->Wnd;
        It = std::lower_bound(It + 1, L.end(), std::max(Hidden->OrderEnd, It->Order + 1), ByOrder);
    }
    return nullptr;
}

}  // namespace

// ---- the paint sequence ----
namespace {

void SendNcPaint(HWND H) {
    if (TWindow* W = LookupWindow(H)) {
        W->FrameInvalid = false;
        SendMessage(H, WM_NCPAINT, 1, 0);
    }
}

void SendErase(HWND H) {
    TWindow* W = LookupWindow(H);
    if (!W) return;
    W->Erase = false;
    HDC DC = NewWindowDC(H, false, &W->Update);
    const LRESULT Erased = SendMessage(H, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    if ((W = LookupWindow(H))) W->EraseFailed = Erased == 0;
    ReleaseWindowDC(H, DC);
}

// Paints what of W needs it, now. Full: WM_PAINT too, else only the frame and the background.
void PaintOne(HWND Wnd, bool Full) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !IsVisibleChain(*W) || !NeedsPaint(*W)) return;
    if (Full) {
        PaintSequence(Wnd);
    } else {
        if (W->FrameInvalid) SendNcPaint(Wnd);
        if ((W = LookupWindow(Wnd)) && W->Erase) SendErase(Wnd);
    }
}

// Pre-order: a window before its children, children topmost first.
void CollectTree(const TWindow& W, std::vector<HWND>& Out) {
    Out.push_back(W.Handle);
    for (const TWindow* C : ChildWindowsOf(W)) CollectTree(*C, Out);
}

// Paints the windows of H's tree (or only H) that need it, now, each at most once, parents
// before children. Only the listed windows are visited, so the cost follows what is painted.
void PaintNow(HWND H, bool Children, bool Full) {
    if (!Children) {
        PaintOne(H, Full);
        return;
    }
    const TWindow* Top = LookupWindow(H);
    if (!Top) return;
    if (User().ToPaintIncomplete) {  // not every window needing paint is listed: walk them all
        std::vector<HWND> Order;
        CollectTree(*Top, Order);
        for (HWND Wnd : Order) PaintOne(Wnd, Full);
        return;
    }
    OrderListedForPaint();
    uint64_t Numbered = User().OrderSeen;
    uint32_t From = Top->Order, To = Top->OrderEnd;
    // Handlers that keep restacking what they paint could keep the walk going: it ends after as
    // many paints as there were windows to paint.
    for (size_t Budget = User().Windows.size() + 1; Budget > 0; --Budget) {
        const HWND Wnd = NextListedForPaint(From, To);
        if (!Wnd) return;
        PaintOne(Wnd, Full);
        OrderListedForPaint();
        if (User().OrderSeen != Numbered) {  // a handler changed the tree: go on from Wnd's new place
            const TWindow* T = LookupWindow(H);
            const TWindow* W = LookupWindow(Wnd);
            if (!T || !W || !IsAncestorOrSelf(H, Wnd)) return;
            Numbered = User().OrderSeen;
            From = W->Order + 1;
            To = T->OrderEnd;
            continue;
        }
        From = LookupWindow(Wnd) ? LookupWindow(Wnd)->Order + 1 : From + 1;
    }
}

HWND FindInTree(const TWindow& W) {
    if (!(W.Style & WS_VISIBLE)) return nullptr;
    if (NeedsPaint(W)) return W.Handle;
    for (const TWindow* C : ChildWindowsOf(W))
        if (HWND Found = FindInTree(*C)) return Found;
    return nullptr;
}

}  // namespace

void PaintSequence(HWND Wnd) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return;
    if (W->FrameInvalid) {
        SendNcPaint(Wnd);
        if (!(W = LookupWindow(Wnd))) return;
    }
    if (W->Erase) {
        SendErase(Wnd);
        if (!LookupWindow(Wnd)) return;
    }
    SendMessage(Wnd, WM_PAINT, 0, 0);
}

HWND FindWindowToPaint(HWND Wnd) {
    if (Wnd) {
        TWindow* W = LookupWindow(Wnd);
        return W && IsVisibleChain(*W) && NeedsPaint(*W) ? Wnd : nullptr;
    }
    if (!User().ToPaintIncomplete) {
        if (User().ToPaint.empty()) return nullptr;
        OrderListedForPaint();
        return NextListedForPaint(0, UINT32_MAX);
    }
    for (HWND T : User().TopLevels)
        if (const TWindow* W = LookupWindow(T))
            if (HWND Found = FindInTree(*W)) return Found;
    return nullptr;
}

// ---- window DCs ----
namespace {

// Where a paint DC's clip is cut to the update region, kept from one DC to the next.
TPixRegion& PaintClipScratch() {
    static TPixRegion* Scratch = new TPixRegion;  // outlives every static that still holds a DC
    return *Scratch;
}

void ComputeDC(TDCObj& D, const TWindowDC& Info) {
    D.IsMemoryDC = false;
    D.HasSysClip = true;
    D.WindowSurface = TSurfaceRef{};
    D.SysClip.Clear();
    TWindow* W = LookupWindow(Info.Wnd);
    if (!W) return;  // a destroyed window's DC draws nowhere
    TWindow* T = TopLevelOf(*W);
    const TPoint O = OriginInTopLevel(*W);
    const TPoint Dev = Info.Whole ? O : TPoint{O.X + W->Client.Left, O.Y + W->Client.Top};
    if (!T->Backing.empty())
        D.WindowSurface = TSurfaceRef{T->Backing.data(), T->BackingWidth, T->BackingHeight, T->BackingWidth, Dev};
    else
        D.WindowSurface.DeviceOrigin = Dev;
    // Worked out in storage kept from one DC to the next: a paint takes nothing from the heap.
    const TPixRegion& V = VisibleRegion(*W, (W->Style & WS_CLIPCHILDREN) != 0);
    if (Info.Whole)
        D.SysClip = V;
    else
        D.SysClip.SetIntersection(V, TRect{Dev.X, Dev.Y, Dev.X + W->Client.Width(), Dev.Y + W->Client.Height()});
    D.SysClip.Translate(-Dev.X, -Dev.Y);
    if (Info.HasPaintClip) {
        TPixRegion& Scratch = PaintClipScratch();
        Scratch.SetIntersection(D.SysClip, Info.PaintClip);
        D.SysClip.Swap(Scratch);
    }
}

using TWindowDCNode = decltype(TUserState::WindowDCs)::node_type;

// The bookkeeping nodes of released window DCs, reused (with their clip storage) by the next.
std::vector<TWindowDCNode>& SpareDCNodes() {
    static std::vector<TWindowDCNode> Spares = [] {
        std::vector<TWindowDCNode> V;
        V.reserve(16);
        return V;
    }();
    return Spares;
}

HDC NewWindowDC(HWND Wnd, bool Whole, const TPixRegion* PaintClip) {
    if (!LookupWindow(Wnd) || InjectFault(Testing::TResource::DC)) return nullptr;
    HDC DC = nullptr;
    try {
        TWindowDCNode Node;
        if (auto& Spares = SpareDCNodes(); !Spares.empty()) {
            Node = std::move(Spares.back());
            Spares.pop_back();
        } else {
            decltype(TUserState::WindowDCs) One;
            Node = One.extract(One.emplace(nullptr, TWindowDC{}).first);
        }
        TWindowDC& Info = Node.mapped();
        Info.Wnd = Wnd;
        Info.Whole = Whole;
        Info.HasPaintClip = PaintClip != nullptr;
        if (PaintClip) Info.PaintClip = *PaintClip;
        auto D = NewObject<TDCObj>();
        ComputeDC(*D, Info);
        DC = Register<HDC>(std::move(D));
        Node.key() = DC;
        User().WindowDCs.insert(std::move(Node));
        return DC;
    } catch (const std::bad_alloc&) {
        if (DC) UnregisterObject(DC);
        return nullptr;
    }
}

}  // namespace

HDC GetWindowDCFor(HWND Wnd, bool WholeWindow) { return NewWindowDC(Wnd, WholeWindow, nullptr); }

bool ReleaseWindowDC(HWND Wnd, HDC DC) {
    auto& DCs = User().WindowDCs;
    auto It = DCs.find(DC);
    if (It == DCs.end() || It->second.Wnd != Wnd) return false;
    if (TDCObj* D = Lookup<TDCObj>(DC); D && !D->SysClip.Empty()) {
        // What the DC could have touched, in the top-level window's coordinates.
        TRect Dirty = Bounds(D->SysClip);
        const TPoint O = D->WindowSurface.DeviceOrigin;
        Dirty = TRect{Dirty.Left + O.X, Dirty.Top + O.Y, Dirty.Right + O.X, Dirty.Bottom + O.Y};
        if (TWindow* W = LookupWindow(Wnd)) PresentWindow(TopLevelOf(*W)->Handle, Dirty);
    }
    if (auto& Spares = SpareDCNodes(); Spares.size() < Spares.capacity())
        Spares.push_back(DCs.extract(It));
    else
        DCs.erase(It);
    UnregisterObject(DC);
    return true;
}

void PrepareWindowPaint(HWND Wnd) {
    const TWindow* W = LookupWindow(Wnd);
    if (!W) return;
    int Rects = 0;
    VisibleRegion(*W, (W->Style & WS_CLIPCHILDREN) != 0).Boxes(&Rects);
    ReserveSpareDCClips(Rects);
    PaintClipScratch().Reserve(Rects);
}

void RefreshWindowDCs() {
    auto& DCs = User().WindowDCs;
    for (auto It = DCs.begin(); It != DCs.end();) {
        TDCObj* D = Lookup<TDCObj>(It->first);
        if (!D) {  // deleted behind our back (DeleteDC): forget it
            It = DCs.erase(It);
            continue;
        }
        ComputeDC(*D, It->second);
        ++It;
    }
}

void DropWindowDCs(HWND Wnd) {
    auto& DCs = User().WindowDCs;
    for (auto It = DCs.begin(); It != DCs.end();) {
        if (It->second.Wnd == Wnd) {
            UnregisterObject(It->first);
            It = DCs.erase(It);
        } else {
            ++It;
        }
    }
}

// ---- backgrounds and the default frame ----
bool ClassBackground(const TWindow& W, COLORREF& Color) {
    return BrushColor(reinterpret_cast<HBRUSH>(W.Class->Info.hbrBackground), Color);
}

LRESULT EraseWithClassBrush(HWND Wnd, HDC DC) {
    TWindow* W = LookupWindow(Wnd);
    COLORREF C = 0;
    if (!W || !Lookup<TDCObj>(DC) || !ClassBackground(*W, C)) return 0;
    FillSolid(DC, TRect{0, 0, W->Client.Width(), W->Client.Height()}, C);
    return 1;
}

namespace {

// A one-pixel edge: top and left in one colour, bottom and right in another.
void Edge(HDC DC, const TRect& R, COLORREF TopLeft, COLORREF BottomRight) {
    if (R.Width() <= 0 || R.Height() <= 0) return;
    FillSolid(DC, TRect{R.Left, R.Top, R.Right, R.Top + 1}, TopLeft);
    FillSolid(DC, TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, TopLeft);
    FillSolid(DC, TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, BottomRight);
    FillSolid(DC, TRect{R.Right - 1, R.Top, R.Right, R.Bottom}, BottomRight);
}

TRect Inset(const TRect& R, int32_t D) { return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

}  // namespace

void DrawDefaultFrame(HWND Wnd) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return;
    if (!W->Parent && (W->Style & WS_CAPTION) == WS_CAPTION && Display().FramesTopLevels()) return;
    HDC DC = GetWindowDCFor(Wnd, true);
    if (!DC) return;
    const TRect All{0, 0, W->Width(), W->Height()};
    if (!W->Parent && (W->Style & WS_CAPTION) == WS_CAPTION) {
        // A raised frame and the caption bar inside it.
        const TCaptionFrame Metrics = CaptionFrame();
        const TRect Inner = Inset(All, Metrics.Frame);
        FillSolid(DC, TRect{All.Left, All.Top, All.Right, Inner.Top}, GetSysColor(COLOR_BTNFACE));
        FillSolid(DC, TRect{All.Left, Inner.Bottom, All.Right, All.Bottom}, GetSysColor(COLOR_BTNFACE));
        FillSolid(DC, TRect{All.Left, Inner.Top, Inner.Left, Inner.Bottom}, GetSysColor(COLOR_BTNFACE));
        FillSolid(DC, TRect{Inner.Right, Inner.Top, All.Right, Inner.Bottom}, GetSysColor(COLOR_BTNFACE));
        Edge(DC, All, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        Edge(DC, Inset(All, 1), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        TRect Caption{Inner.Left, Inner.Top, Inner.Right, std::min(Inner.Top + Metrics.Caption, Inner.Bottom)};
        FillSolid(DC, Caption, GetSysColor(COLOR_ACTIVECAPTION));
        if (!W->Text.empty() && Caption.Width() > 6) {
            SetTextColor(DC, GetSysColor(COLOR_CAPTIONTEXT));
            SetBkMode(DC, TRANSPARENT);
            const int32_t Margin = MulDiv(3, Metrics.Frame, 4);
            TRect T{Caption.Left + Margin, Caption.Top, Caption.Right - Margin, Caption.Bottom};
            // The stock font at 96 pixels per inch; elsewhere the same face at the screen's size.
            HFONT Font = nullptr;
            if (const TFontObj* Stock = Lookup<TFontObj>(GetStockFont()); Stock && Metrics.TextHeight != 11) {
                LOGFONT Log = Stock->Log;
                Log.lfHeight = -Metrics.TextHeight;
                Font = CreateFontIndirect(&Log);
            }
            HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
            // Without a usable font on this machine the call fails and the bar stays without its text.
            DrawTextExA(DC, W->Text.c_str(), int(W->Text.size()), &T,
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, nullptr);
            if (Font) {
                SelectObject(DC, Old);
                DeleteObject(Font);
            }
        }
    } else {
        TRect R = All;
        if (W->Style & WS_BORDER) {
            Edge(DC, R, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
            R = Inset(R, 1);
        }
        if (W->ExStyle & WS_EX_CLIENTEDGE) {
            Edge(DC, R, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            Edge(DC, Inset(R, 1), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
        }
    }
    ReleaseWindowDC(Wnd, DC);
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- invalidation calls ----
BOOL RedrawWindow(HWND Wnd, const TRect* R, HRGN Rgn, UINT Flags) {
    if (!Wnd) {  // the desktop: every top-level window, whole
        const std::vector<HWND> Tops = User().TopLevels;
        for (HWND T : Tops) RedrawWindow(T, nullptr, nullptr, Flags | RDW_ALLCHILDREN);
        return TRUE;
    }
    TWindow* W = LookupWindow(Wnd);
    if (!W) return FALSE;
    const TChildren Mode = (Flags & RDW_ALLCHILDREN)  ? TChildren::All
                           : (Flags & RDW_NOCHILDREN) ? TChildren::None
                                                      : TChildren::Default;
    // The area in window coordinates; none given: the whole window with RDW_FRAME, else the client.
    TPixRegion Area;
    if (Rgn) {
        const TRegionObj* RO = Lookup<TRegionObj>(Rgn);
        if (!RO) return FALSE;
        Area = RO->Rgn;
        Area.Translate(W->Client.Left, W->Client.Top);
    } else if (R) {
        Area = TPixRegion(TRect{std::min(R->Left, R->Right), std::min(R->Top, R->Bottom), std::max(R->Left, R->Right),
                                std::max(R->Top, R->Bottom)});
        Area.Translate(W->Client.Left, W->Client.Top);
    } else {
        Area = TPixRegion((Flags & RDW_FRAME) ? TRect{0, 0, W->Width(), W->Height()} : W->Client);
    }
    if (Flags & RDW_INVALIDATE) {
        InvalidateWindowArea(*W, &Area, (Flags & RDW_ERASE) != 0, (Flags & RDW_FRAME) != 0, Mode);
        if (Flags & RDW_INTERNALPAINT) {
            W->InternalPaint = true;
            ListForPaint(*W);
        }
        if (Flags & RDW_NOERASE) W->Erase = false;
    }
    if (Flags & RDW_VALIDATE) ValidateWindowArea(*W, Area, Flags, Mode);
    if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(Wnd, Mode != TChildren::None, (Flags & RDW_UPDATENOW) != 0);
    return TRUE;
}

BOOL InvalidateRect(HWND Wnd, const TRect* R, BOOL Erase) {
    return RedrawWindow(Wnd, Wnd ? R : nullptr, nullptr, RDW_INVALIDATE | (Erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND Wnd, HRGN Rgn, BOOL Erase) {
    if (Rgn && !Lookup<TRegionObj>(Rgn)) return FALSE;
    return RedrawWindow(Wnd, nullptr, Wnd ? Rgn : nullptr, RDW_INVALIDATE | (Erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND Wnd, const TRect* R) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return FALSE;
    if (!R) {  // all of it: client, background and frame
        W->Update.Clear();
        W->Erase = W->FrameInvalid = W->InternalPaint = false;
        return TRUE;
    }
    return RedrawWindow(Wnd, R, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL GetUpdateRect(HWND Wnd, TRect* R, BOOL Erase) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return FALSE;
    if (R) *R = Bounds(W->Update);
    const bool Any = !W->Update.Empty();
    if (Erase && Any && W->Erase) SendErase(Wnd);
    return Any ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND Wnd) {
    if (!LookupWindow(Wnd)) return FALSE;
    PaintNow(Wnd, true, true);
    return TRUE;
}

// ---- BeginPaint and EndPaint ----
HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !Paint) return nullptr;
    if (W->FrameInvalid) {
        SendNcPaint(Wnd);
        if (!(W = LookupWindow(Wnd))) return nullptr;
    }
    const TRect PaintRect = Bounds(W->Update);
    HDC DC = NewWindowDC(Wnd, false, &W->Update);  // clipped to a copy of the update region
    W->Update.Clear();
    W->InternalPaint = false;
    const bool EraseDue = W->Erase;
    bool NotErased = W->EraseFailed;
    W->Erase = W->EraseFailed = false;
    if (!DC) return nullptr;
    if (EraseDue) {
        NotErased = SendMessage(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0) == 0;
        if (!LookupWindow(Wnd)) return nullptr;  // its DCs went with it
    }
    *Paint = PAINTSTRUCT{};
    Paint->hdc = DC;
    Paint->fErase = NotErased ? TRUE : FALSE;
    Paint->rcPaint = PaintRect;
    return DC;
}

BOOL EndPaint(HWND Wnd, const PAINTSTRUCT* Paint) {
    if (!Paint) return FALSE;
    const bool Released = ReleaseWindowDC(Wnd, Paint->hdc);
    return Released && LookupWindow(Wnd) ? TRUE : FALSE;
}

}  // namespace Windows
