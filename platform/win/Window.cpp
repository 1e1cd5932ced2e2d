// Window classes and windows: the window table, creation and destruction, window data, text,
// the window tree, showing and enabling, position and size, window regions, DefWindowProc.
//
// Sections: state and table · geometry helpers · window classes · creation · destruction ·
// window data and text · the tree · showing and enabling · position, size and z-order ·
// coordinates and hit points · window regions · DefWindowProc.
//
// Every SendMessage can run arbitrary code, DestroyWindow included, so after each one the
// window is looked up again by its handle instead of trusting a pointer held across it.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/win/Imm_p.h"
#include "platform/win/Kernel.h"
#include "platform/win/Menu_p.h"
#include "platform/win/User_p.h"
#include "platform/win/WinEvent.h"

namespace Windows::detail {

// ---- state and table ----
TUserState& User() {
    static TUserState* S = new TUserState;  // outlives every static that still holds a window
    return *S;
}

TWindow* LookupWindow(HWND Wnd) {
    auto& Ws = User().Windows;
    auto It = Ws.find(reinterpret_cast<uintptr_t>(Wnd));
    return It == Ws.end() ? nullptr : It->second.get();
}

void ChildrenChanged() { ++User().ChildrenVersion; }

namespace {

void RefreshChildren(const TWindow& W) {
    const uint64_t Now = User().ChildrenVersion;
    if (W.ChildrenSeen == Now) return;
    W.ChildWindows.clear();
    W.ChildBoxes.clear();
    for (HWND C : W.Children)
        if (TWindow* CW = LookupWindow(C)) {
            W.ChildWindows.push_back(CW);
            W.ChildBoxes.push_back(TChildBox{CW, CW->Rect, (CW->Style & WS_VISIBLE) != 0});
        }
    W.ChildrenSeen = Now;
}

}  // namespace

const std::vector<TWindow*>& ChildWindowsOf(const TWindow& W) {
    RefreshChildren(W);
    return W.ChildWindows;
}

const std::vector<TChildBox>& ChildBoxesOf(const TWindow& W) {
    RefreshChildren(W);
    return W.ChildBoxes;
}

namespace {

void FileChildren(const TWindow& W) {
    constexpr size_t Few = 32;  // below this, looking at every child is as quick
    TChildCells& G = W.Cells;
    G.Seen = User().ChildrenVersion;
    G.Usable = false;
    const std::vector<TChildBox>& Boxes = ChildBoxesOf(W);
    if (Boxes.size() < Few) return;
    int64_t L = INT64_MAX, T = INT64_MAX, R = INT64_MIN, B = INT64_MIN;
    size_t Shown = 0;
    for (const TChildBox& C : Boxes) {
        if (!C.Visible || C.Rect.Right <= C.Rect.Left || C.Rect.Bottom <= C.Rect.Top) continue;
        L = std::min<int64_t>(L, C.Rect.Left);
        T = std::min<int64_t>(T, C.Rect.Top);
        R = std::max<int64_t>(R, C.Rect.Right);
        B = std::max<int64_t>(B, C.Rect.Bottom);
        ++Shown;
    }
    G.Items.clear();
    G.Start.clear();
    if (!Shown) {  // nothing can be hit
        G.Cols = G.Rows = 0;
        G.Usable = true;
        return;
    }
    const int64_t Side = std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(double(Shown)))));
    G.Left = L;
    G.Top = T;
    G.Cols = G.Rows = Side;
    G.CellWidth = std::max<int64_t>(1, (R - L + Side - 1) / Side);
    G.CellHeight = std::max<int64_t>(1, (B - T + Side - 1) / Side);
    const auto Span = [&](const TRect& Rc, int64_t& X1, int64_t& Y1, int64_t& X2, int64_t& Y2) {
        X1 = (Rc.Left - L) / G.CellWidth;
        Y1 = (Rc.Top - T) / G.CellHeight;
        X2 = std::min(G.Cols - 1, (Rc.Right - 1 - L) / G.CellWidth);
        Y2 = std::min(G.Rows - 1, (Rc.Bottom - 1 - T) / G.CellHeight);
    };
    // Children that cover much of the window would be filed in many cells: then do without.
    const size_t Limit = 8 * Shown;
    size_t Total = 0;
    G.Start.assign(size_t(G.Cols * G.Rows) + 1, 0);
    for (const TChildBox& C : Boxes) {
        if (!C.Visible || C.Rect.Right <= C.Rect.Left || C.Rect.Bottom <= C.Rect.Top) continue;
        int64_t X1, Y1, X2, Y2;
        Span(C.Rect, X1, Y1, X2, Y2);
        Total += size_t((X2 - X1 + 1) * (Y2 - Y1 + 1));
        if (Total > Limit) return;
        for (int64_t Y = Y1; Y <= Y2; ++Y)
            for (int64_t X = X1; X <= X2; ++X) ++G.Start[size_t(Y * G.Cols + X) + 1];
    }
    for (size_t I = 1; I < G.Start.size(); ++I) G.Start[I] += G.Start[I - 1];
    G.Items.resize(Total);
    std::vector<uint32_t> Cursor(G.Start.begin(), G.Start.end() - 1);
    for (size_t I = 0; I < Boxes.size(); ++I) {
        const TChildBox& C = Boxes[I];
        if (!C.Visible || C.Rect.Right <= C.Rect.Left || C.Rect.Bottom <= C.Rect.Top) continue;
        int64_t X1, Y1, X2, Y2;
        Span(C.Rect, X1, Y1, X2, Y2);
        for (int64_t Y = Y1; Y <= Y2; ++Y)
            for (int64_t X = X1; X <= X2; ++X) G.Items[Cursor[size_t(Y * G.Cols + X)]++] = uint32_t(I);
    }
    G.Usable = true;
}

}  // namespace

bool ChildrenNear(const TWindow& W, TPoint P, const uint32_t*& First, size_t& Count) {
    if (W.Cells.Seen != User().ChildrenVersion || W.ChildrenSeen != User().ChildrenVersion) {
        try {
            FileChildren(W);
        } catch (const std::bad_alloc&) {
            W.Cells.Usable = false;
        }
    }
    const TChildCells& G = W.Cells;
    if (!G.Usable) return false;
    First = nullptr;
    Count = 0;
    if (G.Cols == 0 || P.X < G.Left || P.Y < G.Top) return true;
    const int64_t X = (P.X - G.Left) / G.CellWidth, Y = (P.Y - G.Top) / G.CellHeight;
    if (X >= G.Cols || Y >= G.Rows) return true;
    const size_t Cell = size_t(Y * G.Cols + X);
    First = G.Items.data() + G.Start[Cell];
    Count = G.Start[Cell + 1] - G.Start[Cell];
    return true;
}

std::vector<HWND>& SiblingsOf(const TWindow& W) {
    if (W.Parent)
        if (TWindow* P = LookupWindow(W.Parent)) return P->Children;
    return User().TopLevels;
}

bool IsAncestorOrSelf(HWND Ancestor, HWND Wnd) {
    for (TWindow* W = LookupWindow(Wnd); W; W = LookupWindow(W->Parent))
        if (W->Handle == Ancestor) return true;
    return false;
}

// ---- geometry helpers ----
TWindow* TopLevelOf(TWindow& W) {
    TWindow* T = &W;
    while (TWindow* P = LookupWindow(T->Parent)) T = P;
    return T;
}

TPoint OriginInTopLevel(const TWindow& W) {
    TPoint O;
    for (const TWindow* C = &W; C->Parent;) {
        const TWindow* P = LookupWindow(C->Parent);
        if (!P) break;
        O.X += C->Rect.Left + P->Client.Left;
        O.Y += C->Rect.Top + P->Client.Top;
        C = P;
    }
    return O;
}

TPoint ScreenOrigin(const TWindow& W) {
    if (const TWindow* P = LookupWindow(W.Parent)) {
        const TPoint PO = ScreenClientOrigin(*P);
        return TPoint{PO.X + W.Rect.Left, PO.Y + W.Rect.Top};
    }
    return TPoint{W.Rect.Left, W.Rect.Top};
}

TPoint ScreenClientOrigin(const TWindow& W) {
    const TPoint O = ScreenOrigin(W);
    return TPoint{O.X + W.Client.Left, O.Y + W.Client.Top};
}

bool IsVisibleChain(const TWindow& W) {
    for (const TWindow* C = &W; C; C = LookupWindow(C->Parent))
        if (!(C->Style & WS_VISIBLE)) return false;
    return true;
}

namespace {

// Out := W's rectangle ∩ its region, with its top-left corner at O; Moved holds the region
// while it is moved there.
void ShapeInto(TPixRegion& Out, const TWindow& W, TPoint O, TPixRegion& Moved) {
    const TRect Box{O.X, O.Y, O.X + W.Width(), O.Y + W.Height()};
    if (!W.HasRegion) {
        Out.SetRect(Box);
        return;
    }
    Moved = W.Region;
    Moved.Translate(O.X, O.Y);
    Out.SetIntersection(Moved, Box);
}

// Rect ∩ region with the window's top-left corner at O.
TPixRegion ShapeAt(const TWindow& W, TPoint O) {
    TPixRegion S, Moved;
    ShapeInto(S, W, O, Moved);
    return S;
}

}  // namespace

TPixRegion ShapeInParent(const TWindow& W) {
    if (!(W.Style & WS_VISIBLE)) return TPixRegion();
    return ShapeAt(W, TPoint{W.Rect.Left, W.Rect.Top});
}

namespace {

TRect Extents(const TPixRegion& R) {
    if (R.Empty()) return TRect{};
    const pixman_box32_t* E = pixman_region32_extents(const_cast<pixman_region32_t*>(R.get()));
    return TRect{E->x1, E->y1, E->x2, E->y2};
}

bool Overlap(const TRect& A, const TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// The regions a visible part is worked out in, kept from one computation to the next: once
// they have grown, recomputing a window's visible part takes nothing from the heap.
struct TVisibleWork {
    TPixRegion R, Next, Shape, Moved;
    // R := R − Shape, R ∩ Shape, R ∩ Rc.
    void Cut() {
        Next.SetDifference(R, Shape);
        R.Swap(Next);
    }
    void Keep() {
        Next.SetIntersection(R, Shape);
        R.Swap(Next);
    }
    void Keep(const TRect& Rc) {
        Next.SetIntersection(R, Rc);
        R.Swap(Next);
    }
    // Takes the shape of W (top-left corner at O) out of R; only windows over R's extents
    // (RBounds) cost a region operation, so clipping against many siblings stays cheap.
    // A child shows only within its parent's client area (Within): what of it lies outside,
    // over the parent's frame, takes nothing from the parent.
    void CutShape(const TRect& RBounds, const TWindow& W, TPoint O, const TRect& Within) {
        if (!Overlap(RBounds, TRect{O.X, O.Y, O.X + W.Width(), O.Y + W.Height()})) return;
        ShapeInto(Shape, W, O, Moved);
        Next.SetIntersection(Shape, Within);
        Shape.Swap(Next);
        Cut();
    }
};

TVisibleWork& VisibleWork() {
    static TVisibleWork* K = new TVisibleWork;  // outlives every static that still holds a window
    return *K;
}

}  // namespace

bool ShapeHolds(const TWindow& W, TPoint P) {
    if (!(W.Style & WS_VISIBLE) || P.X < W.Rect.Left || P.Y < W.Rect.Top || P.X >= W.Rect.Right || P.Y >= W.Rect.Bottom)
        return false;
    return !W.HasRegion ||
           pixman_region32_contains_point(const_cast<pixman_region32_t*>(W.Region.get()), P.X - W.Rect.Left,
                                          P.Y - W.Rect.Top, nullptr);
}

namespace {

void ComputeVisibleRegion(TPixRegion& Out, const TWindow& W, bool ClipChildren) {
    if (!IsVisibleChain(W)) {
        Out.Clear();
        return;
    }
    TVisibleWork& K = VisibleWork();
    const TPoint O = OriginInTopLevel(W);
    ShapeInto(K.R, W, O, K.Moved);
    const TWindow* C = &W;
    TPoint CO = O;
    while (const TWindow* P = LookupWindow(C->Parent)) {
        const TPoint PClient{CO.X - C->Rect.Left, CO.Y - C->Rect.Top};  // P's client origin
        TRect RB = Extents(K.R);
        const TRect Near{RB.Left - PClient.X, RB.Top - PClient.Y, RB.Right - PClient.X, RB.Bottom - PClient.Y};
        for (const TChildBox& B : ChildBoxesOf(*P)) {
            if (B.Window == C) break;
            if (!B.Visible || !Overlap(Near, B.Rect)) continue;
            ShapeInto(K.Shape, *B.Window, TPoint{PClient.X + B.Rect.Left, PClient.Y + B.Rect.Top}, K.Moved);
            K.Cut();
            if (K.R.Empty()) break;
        }
        K.Keep(TRect{PClient.X, PClient.Y, PClient.X + P->Client.Width(), PClient.Y + P->Client.Height()});
        ShapeInto(K.Shape, *P, TPoint{PClient.X - P->Client.Left, PClient.Y - P->Client.Top}, K.Moved);
        K.Keep();
        C = P;
        CO = TPoint{PClient.X - P->Client.Left, PClient.Y - P->Client.Top};
    }
    if (ClipChildren) {
        const TPoint Client{O.X + W.Client.Left, O.Y + W.Client.Top};
        const TRect Within{Client.X, Client.Y, Client.X + W.Client.Width(), Client.Y + W.Client.Height()};
        const TRect RB = Extents(K.R);
        for (const TWindow* CW : ChildWindowsOf(W))
            if (CW->Style & WS_VISIBLE)
                K.CutShape(RB, *CW, TPoint{Client.X + CW->Rect.Left, Client.Y + CW->Rect.Top}, Within);
    }
    Out = K.R;
}

void NumberTree(TWindow& W, uint32_t& Next) {
    W.Order = Next++;
    for (TWindow* C : ChildWindowsOf(W)) NumberTree(*C, Next);
    W.OrderEnd = Next;
}

}  // namespace

const TPixRegion& VisibleRegion(const TWindow& W, bool ClipChildren) {
    const int I = ClipChildren ? 1 : 0;
    const uint64_t Now = User().ChildrenVersion;
    if (W.VisibleSeen[I] != Now) {
        ComputeVisibleRegion(W.Visible[I], W, ClipChildren);
        W.VisibleSeen[I] = Now;
    }
    return W.Visible[I];
}

void NumberWindows() {
    TUserState& S = User();
    if (S.OrderSeen == S.ChildrenVersion) return;
    uint32_t Next = 0;
    for (HWND T : S.TopLevels)
        if (TWindow* W = LookupWindow(T)) NumberTree(*W, Next);
    S.OrderSeen = S.ChildrenVersion;
}

TCaptionFrame CaptionFrame(int32_t Dpi) { return {MulDiv(4, Dpi, 96), MulDiv(20, Dpi, 96), MulDiv(11, Dpi, 96)}; }

TRect DefaultClientRect(DWORD Style, DWORD ExStyle, bool TopLevel, int32_t Width, int32_t Height, int32_t Dpi) {
    TRect C{0, 0, Width, Height};
    if (TopLevel && (Style & WS_CAPTION) == WS_CAPTION) {
        const auto [Frame, Caption, _] = CaptionFrame(Dpi);
        if (!Display().FramesTopLevels()) C = TRect{Frame, Frame + Caption, Width - Frame, Height - Frame};
    } else {
        const int32_t B = ((Style & WS_BORDER) ? 1 : 0) + ((ExStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
        C = TRect{B, B, Width - B, Height - B};
    }
    C.Right = std::max(C.Right, C.Left);
    C.Bottom = std::max(C.Bottom, C.Top);
    return C;
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

namespace {

TUserState& U() { return User(); }

std::string Lower(const char* S) {
    std::string R(S ? S : "");
    for (char& C : R) C = char(std::tolower(static_cast<unsigned char>(C)));
    return R;
}

bool IsTopLevelWindow(const TWindow& W) { return !W.Parent; }

// The rectangle of a window placed at X, Y with size Cx × Cy, clamped into the coordinate range.
TRect WindowRectAt(int32_t X, int32_t Y, int32_t Cx, int32_t Cy) {
    const int32_t L = std::clamp(X, -MaxWindowCoord, MaxWindowCoord), T = std::clamp(Y, -MaxWindowCoord, MaxWindowCoord);
    return TRect{L, T, L + std::clamp(Cx, 0, MaxWindowCoord), T + std::clamp(Cy, 0, MaxWindowCoord)};
}

// An answer to WM_NCCALCSIZE turned into a client rectangle inside the window.
TRect ClampClient(const TRect& Answer, const TRect& WindowRect) {
    const int32_t W = WindowRect.Width(), H = WindowRect.Height();
    TRect C{Answer.Left - WindowRect.Left, Answer.Top - WindowRect.Top, Answer.Right - WindowRect.Left,
            Answer.Bottom - WindowRect.Top};
    C.Left = std::clamp(C.Left, 0, W);
    C.Top = std::clamp(C.Top, 0, H);
    C.Right = std::clamp(C.Right, C.Left, W);
    C.Bottom = std::clamp(C.Bottom, C.Top, H);
    return C;
}

TRect ClientInParent(const TWindow& W) {
    return TRect{W.Rect.Left + W.Client.Left, W.Rect.Top + W.Client.Top, W.Rect.Left + W.Client.Right,
                 W.Rect.Top + W.Client.Bottom};
}

// Sends WM_NCCALCSIZE for a proposed window rectangle; the client rectangle in window
// coordinates, or false when the window went away meanwhile.
bool CalcClient(HWND H, const TRect& Proposed, WINDOWPOS* Pos, TRect& Client) {
    TWindow* W = LookupWindow(H);
    if (!W) return false;
    NCCALCSIZE_PARAMS P{};
    P.rgrc[0] = Proposed;
    P.rgrc[1] = W->Rect;
    P.rgrc[2] = ClientInParent(*W);
    P.lppos = Pos;
    SendMessage(H, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&P));
    if (!LookupWindow(H)) return false;
    Client = ClampClient(P.rgrc[0], Proposed);
    return true;
}

void NotifyDisplay(TWindow& W) {
    if (TWindow* T = TopLevelOf(W)) Display().WindowChanged(T->Handle);
}

// Invalidates a window and everything in it: shown, moved or resized.
void InvalidateWhole(TWindow& W) { InvalidateWindowArea(W, nullptr, true, true, TChildren::All); }

// Area in the window's parent-client coordinates, translated into the window's own.
TPixRegion ToWindowCoords(const TWindow& W, TPixRegion Area) {
    Area.Translate(-W.Rect.Left, -W.Rect.Top);
    return Area;
}

}  // namespace

// ---- window classes ----
ATOM RegisterClass(const WNDCLASS* Class) {
    if (!Class || !Class->lpszClassName || !*Class->lpszClassName || !Class->lpfnWndProc) return 0;
    if (Class->cbWndExtra < 0 || Class->cbClsExtra < 0) return 0;
    const std::string Key = Lower(Class->lpszClassName);
    if (U().Classes.count(Key)) return 0;
    try {
        auto C = std::make_shared<TWndClass>();
        C->Name = Class->lpszClassName;
        C->MenuName = Class->lpszMenuName ? Class->lpszMenuName : "";
        C->Info = *Class;
        C->Info.lpszClassName = C->Name.c_str();
        C->Info.lpszMenuName = Class->lpszMenuName ? C->MenuName.c_str() : nullptr;
        C->Atom = U().NextAtom++;
        U().Classes.emplace(Key, C);
        return C->Atom;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

BOOL UnregisterClass(const char* ClassName, HANDLE) {
    auto It = U().Classes.find(Lower(ClassName));
    if (It == U().Classes.end()) return FALSE;
    for (const auto& [H, W] : U().Windows)
        if (W->Class == It->second) return FALSE;  // windows of the class still exist
    U().Classes.erase(It);
    return TRUE;
}

BOOL GetClassInfo(HANDLE, const char* ClassName, WNDCLASS* Class) {
    auto It = U().Classes.find(Lower(ClassName));
    if (It == U().Classes.end() || !Class) return FALSE;
    *Class = It->second->Info;
    return TRUE;
}

int GetClassName(HWND Wnd, char* Buffer, int Size) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !Buffer || Size <= 0) return 0;
    const std::string& N = W->Class->Name;
    const size_t Count = std::min(N.size(), size_t(Size - 1));
    std::memcpy(Buffer, N.data(), Count);
    Buffer[Count] = '\0';
    return int(Count);
}

// ---- creation ----
namespace {
void MarkDestroying(TWindow& W);
void DestroyTree(HWND H, bool SendDestroy);
}  // namespace

HWND CreateWindowEx(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int32_t X, int32_t Y,
                    int32_t Width, int32_t Height, HWND Parent, HANDLE Menu, HANDLE Instance, void* Param) {
    if (detail::InjectFault(Testing::TResource::Window)) return nullptr;
    auto CI = U().Classes.find(Lower(ClassName));
    if (CI == U().Classes.end()) return nullptr;
    TWindow* P = nullptr;
    if (Parent) {
        P = LookupWindow(Parent);
        if (!P || P->Destroying) return nullptr;
    }
    const bool Child = (Style & WS_CHILD) != 0;
    if (Child && !P) return nullptr;  // a child window needs its parent

    if (X == CW_USEDEFAULT) {
        if (Child) {
            X = Y = 0;
        } else {
            X = Y = 40 + 24 * (U().Cascade++ % 8);
        }
    }
    if (Width == CW_USEDEFAULT) {
        Width = Child ? 0 : 640;
        Height = Child ? 0 : 480;
    }
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);

    HWND H = nullptr;
    try {
        auto W = std::make_unique<TWindow>();
        // Odd multiples of two: never a GDI handle value (multiples of four), never reused.
        H = reinterpret_cast<HWND>((U().NextWindow++ << 4) | 0x2);
        W->Handle = H;
        W->Class = CI->second;
        W->Proc = CI->second->Info.lpfnWndProc;
        W->Style = Style & ~WS_VISIBLE;  // shown once created
        W->ExStyle = ExStyle;
        W->Extra.assign(size_t(CI->second->Info.cbWndExtra), 0);
        W->Id = Child ? reinterpret_cast<intptr_t>(Menu) : 0;
        W->Parent = Child ? Parent : nullptr;
        W->Owner = Child ? nullptr : Parent;
        W->Rect = WindowRectAt(X, Y, Width, Height);
        W->Client = TRect{0, 0, W->Width(), W->Height()};
        TWindow& Ref = *W;
        U().Windows.emplace(reinterpret_cast<uintptr_t>(H), std::move(W));
        if (Child)
            P->Children.insert(P->Children.begin(), H);
        else
            U().TopLevels.insert(U().TopLevels.begin(), H);
        ChildrenChanged();
        if (!Child) ResizeBacking(Ref);
        if (Ref.Owner) ++P->OwnedCount;
    } catch (const std::bad_alloc&) {
        if (H) {
            U().Windows.erase(reinterpret_cast<uintptr_t>(H));
            auto& L = P && Child ? P->Children : U().TopLevels;
            L.erase(std::remove(L.begin(), L.end(), H), L.end());
            ChildrenChanged();
        }
        return nullptr;
    }

    CREATESTRUCT CS{Param, Instance, Menu, Parent, Height, Width, Y, X, Style, WindowName, ClassName, ExStyle};
    auto Abandon = [&] {
        if (LookupWindow(H)) DestroyWindow(H);
        return nullptr;
    };
    if (!SendMessage(H, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&CS))) {
        // Refused before it ever existed for its class: no WM_DESTROY, as the platform does.
        if (TWindow* W = LookupWindow(H)) {
            MarkDestroying(*W);
            DestroyTree(H, false);
        }
        return nullptr;
    }
    TWindow* W = LookupWindow(H);
    if (!W) return nullptr;
    TRect Client;
    WINDOWPOS Pos{H, nullptr, X, Y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE};
    if (!CalcClient(H, W->Rect, &Pos, Client)) return nullptr;
    W = LookupWindow(H);
    W->Client = Client;
    ChildrenChanged();
    // Everything is due: frame, background and client.
    W->FrameInvalid = true;
    W->Erase = true;
    W->Update = TPixRegion(TRect{0, 0, Client.Width(), Client.Height()});
    ListForPaint(*W);
    RefreshWindowDCs();

    if (SendMessage(H, WM_CREATE, 0, reinterpret_cast<LPARAM>(&CS)) == -1) return Abandon();
    if (!(W = LookupWindow(H))) return nullptr;
    SendMessage(H, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Client.Width(), Client.Height()));
    if (!(W = LookupWindow(H))) return nullptr;
    const TRect CP = ClientInParent(*W);
    SendMessage(H, WM_MOVE, 0, MAKELPARAM(CP.Left, CP.Top));
    if (!(W = LookupWindow(H))) return nullptr;
    NotifyDisplay(*W);
    if (Style & WS_VISIBLE) ShowWindow(H, SW_SHOW);
    return LookupWindow(H) ? H : nullptr;
}

// ---- destruction ----
namespace {

void MarkDestroying(TWindow& W) {
    W.Destroying = true;
    for (HWND C : W.Children)
        if (TWindow* CW = LookupWindow(C)) MarkDestroying(*CW);
}

// Children first; each gets WM_DESTROY (unless it never got as far) then WM_NCDESTROY.
void DestroyTree(HWND H, bool SendDestroy) {
    TWindow* W = LookupWindow(H);
    if (!W) return;
    const std::vector<HWND> Kids = W->Children;
    for (HWND C : Kids) DestroyTree(C, true);
    if (SendDestroy) SendMessage(H, WM_DESTROY, 0, 0);
    SendMessage(H, WM_NCDESTROY, 0, 0);
    W = LookupWindow(H);
    if (!W) return;
    // Children created by the handlers meanwhile go with it.
    while (!W->Children.empty()) {
        const HWND C = W->Children.front();
        if (TWindow* CW = LookupWindow(C)) MarkDestroying(*CW);
        DestroyTree(C, true);
        W = LookupWindow(H);
        if (LookupWindow(C)) W->Children.erase(W->Children.begin());  // defensive: never loop forever
        ChildrenChanged();
    }
    std::vector<HWND>& L = SiblingsOf(*W);
    if (const auto It = std::find(L.begin(), L.end(), H); It != L.end()) L.erase(It);
    ChildrenChanged();
    ForgetMouseWindow(H);
    if (U().Focus == H) U().Focus = nullptr;
    if (U().Capture == H) U().Capture = nullptr;
    if (U().LastClick.Wnd == H) U().LastClick = TLastClick{};
    DropWindowDCs(H);
    PurgeQueue(H);
    KillTimersOf(H);
    if (TWindow* O = W->Owner ? LookupWindow(W->Owner) : nullptr) --O->OwnedCount;
    ImeForgetWindow(H);
    U().Windows.erase(reinterpret_cast<uintptr_t>(H));
    ChildrenChanged();
}

}  // namespace

BOOL DestroyWindow(HWND Wnd) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || W->Destroying) return FALSE;
    // Owned top-level windows go first, as they would with their owner.
    std::vector<HWND> Owned;
    if (W->OwnedCount > 0)
        for (HWND T : U().TopLevels)
            if (TWindow* TW = LookupWindow(T); TW && TW->Owner == Wnd) Owned.push_back(T);
    for (HWND T : Owned) DestroyWindow(T);
    if (!(W = LookupWindow(Wnd)) || W->Destroying) return FALSE;

    MarkDestroying(*W);
    LoseFocusWithin(Wnd);
    LoseCaptureWithin(Wnd);
    if (!(W = LookupWindow(Wnd))) return TRUE;
    // Hidden first: whatever it covered in its parent shows again.
    const bool TopLevel = IsTopLevelWindow(*W);
    const HWND Parent = W->Parent;
    const TPixRegion Shape = IsVisibleChain(*W) ? ShapeInParent(*W) : TPixRegion();
    W->Style &= ~WS_VISIBLE;
    ChildrenChanged();
    if (Parent && !Shape.Empty()) InvalidateExposed(Parent, Shape);
    RefreshWindowDCs();

    DestroyTree(Wnd, true);
    RefreshWindowDCs();
    if (TopLevel) Display().WindowChanged(Wnd);
    return TRUE;
}

BOOL IsWindow(HWND Wnd) { return LookupWindow(Wnd) ? TRUE : FALSE; }

// ---- window data and text ----
intptr_t GetWindowLongPtr(HWND Wnd, int Index) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return 0;
    switch (Index) {
        case GWL_STYLE: return intptr_t(W->Style);
        case GWL_EXSTYLE: return intptr_t(W->ExStyle);
        case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(W->Proc);
        case GWLP_USERDATA: return W->UserData;
        case GWLP_ID: return W->Id;
        default: break;
    }
    if (Index >= 0 && size_t(Index) + sizeof(intptr_t) <= W->Extra.size()) {
        intptr_t V;
        std::memcpy(&V, W->Extra.data() + Index, sizeof V);
        return V;
    }
    return 0;
}

intptr_t SetWindowLongPtr(HWND Wnd, int Index, intptr_t Value) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return 0;
    intptr_t Old = 0;
    switch (Index) {
        case GWL_STYLE:
            Old = intptr_t(W->Style);
            W->Style = DWORD(Value);
            ChildrenChanged();
            // Visibility, clipping of children and the like change what DCs may touch.
            RefreshWindowDCs();
            return Old;
        case GWL_EXSTYLE:
            Old = intptr_t(W->ExStyle);
            W->ExStyle = DWORD(Value);
            return Old;
        case GWLP_WNDPROC:
            if (!Value) return 0;  // a window always has a procedure
            Old = reinterpret_cast<intptr_t>(W->Proc);
            W->Proc = reinterpret_cast<WNDPROC>(Value);
            return Old;
        case GWLP_USERDATA:
            Old = W->UserData;
            W->UserData = Value;
            return Old;
        case GWLP_ID:
            Old = W->Id;
            W->Id = Value;
            return Old;
        default: break;
    }
    if (Index >= 0 && size_t(Index) + sizeof(intptr_t) <= W->Extra.size()) {
        std::memcpy(&Old, W->Extra.data() + Index, sizeof Old);
        std::memcpy(W->Extra.data() + Index, &Value, sizeof Value);
        return Old;
    }
    return 0;
}

BOOL SetWindowText(HWND Wnd, const char* Text) {
    if (!LookupWindow(Wnd)) return FALSE;
    const BOOL Done = SendMessage(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text)) ? TRUE : FALSE;
    if (Done && LookupWindow(Wnd)) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Wnd, OBJID_WINDOW, CHILDID_SELF);
    return Done;
}

int GetWindowText(HWND Wnd, char* Buffer, int Size) {
    if (!LookupWindow(Wnd) || !Buffer || Size <= 0) return 0;
    return int(SendMessage(Wnd, WM_GETTEXT, WPARAM(Size), reinterpret_cast<LPARAM>(Buffer)));
}

int GetWindowTextLength(HWND Wnd) {
    if (!LookupWindow(Wnd)) return 0;
    return int(SendMessage(Wnd, WM_GETTEXTLENGTH, 0, 0));
}

std::string GetWindowTextString(HWND Wnd) {
    const int N = GetWindowTextLength(Wnd);
    if (N <= 0) return std::string();
    std::string S(size_t(N) + 1, '\0');
    S.resize(size_t(GetWindowText(Wnd, S.data(), N + 1)));
    return S;
}

// ---- the tree ----
HWND GetParent(HWND Wnd) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return nullptr;
    return W->Parent ? W->Parent : W->Owner;
}

HWND SetParent(HWND Wnd, HWND NewParent) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || W->Destroying) return nullptr;
    TWindow* NP = nullptr;
    if (NewParent) {
        NP = LookupWindow(NewParent);
        if (!NP || NP->Destroying || IsAncestorOrSelf(Wnd, NewParent)) return nullptr;
    }
    const HWND Old = W->Parent;
    if (Old == NewParent) return Old;
    const TPixRegion Shape = IsVisibleChain(*W) ? ShapeInParent(*W) : TPixRegion();
    std::vector<HWND>& L = SiblingsOf(*W);
    L.erase(std::remove(L.begin(), L.end(), Wnd), L.end());
    ChildrenChanged();
    if (Old && !Shape.Empty()) InvalidateExposed(Old, Shape);
    const bool WasTopLevel = !Old;
    W->Parent = NewParent;
    if (NP) {
        NP->Children.insert(NP->Children.begin(), Wnd);
        ChildrenChanged();
        W->Style = (W->Style | WS_CHILD) & ~WS_POPUP;
        if (WasTopLevel) {
            W->Backing.clear();
            W->Backing.shrink_to_fit();
            W->BackingWidth = W->BackingHeight = 0;
            Display().WindowChanged(Wnd);
        }
    } else {
        U().TopLevels.insert(U().TopLevels.begin(), Wnd);
        ChildrenChanged();
        W->Style &= ~WS_CHILD;
        ResizeBacking(*W);
    }
    InvalidateWhole(*W);
    RefreshWindowDCs();
    NotifyDisplay(*W);
    return Old ? Old : nullptr;
}

HWND GetWindow(HWND Wnd, UINT Cmd) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return nullptr;
    if (Cmd == GW_CHILD) return W->Children.empty() ? nullptr : W->Children.front();
    if (Cmd == GW_OWNER) return W->Owner;
    const std::vector<HWND>& L = SiblingsOf(*W);
    auto It = std::find(L.begin(), L.end(), Wnd);
    if (It == L.end()) return nullptr;
    switch (Cmd) {
        case GW_HWNDFIRST: return L.front();
        case GW_HWNDLAST: return L.back();
        case GW_HWNDNEXT: return It + 1 == L.end() ? nullptr : *(It + 1);
        case GW_HWNDPREV: return It == L.begin() ? nullptr : *(It - 1);
        default: return nullptr;
    }
}

HWND GetTopWindow(HWND Wnd) {
    if (!Wnd) return U().TopLevels.empty() ? nullptr : U().TopLevels.front();
    return GetWindow(Wnd, GW_CHILD);
}

HWND GetAncestorRoot(HWND Wnd) {
    TWindow* W = LookupWindow(Wnd);
    return W ? TopLevelOf(*W)->Handle : nullptr;
}

// ---- showing and enabling ----
BOOL ShowWindow(HWND Wnd, int Cmd) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return FALSE;
    const bool Was = (W->Style & WS_VISIBLE) != 0;
    const bool Show = Cmd != SW_HIDE;
    if (Was == Show) return Was ? TRUE : FALSE;
    SendMessage(Wnd, WM_SHOWWINDOW, Show ? TRUE : FALSE, 0);
    if (!LookupWindow(Wnd)) return Was ? TRUE : FALSE;
    SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (Show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    return Was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND Wnd) {
    TWindow* W = LookupWindow(Wnd);
    return W && IsVisibleChain(*W) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND Wnd, BOOL Enable) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return FALSE;
    const bool WasDisabled = (W->Style & WS_DISABLED) != 0;
    if (WasDisabled == !Enable) return WasDisabled ? TRUE : FALSE;
    if (Enable) {
        W->Style &= ~WS_DISABLED;
    } else {
        W->Style |= WS_DISABLED;
        LoseFocusWithin(Wnd);
        LoseCaptureWithin(Wnd);
    }
    if (LookupWindow(Wnd)) SendMessage(Wnd, WM_ENABLE, Enable ? TRUE : FALSE, 0);
    if (LookupWindow(Wnd)) NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Wnd, OBJID_WINDOW, CHILDID_SELF);
    return WasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND Wnd) {
    TWindow* W = LookupWindow(Wnd);
    return W && !(W->Style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- position, size and z-order ----
namespace {

// Moves W in its siblings' z-order; whichever window ends up on top of an overlap it did not
// have before paints it. True when the order changed.
bool Restack(TWindow& W, HWND InsertAfter) {
    std::vector<HWND>& L = SiblingsOf(W);
    const auto Old = std::find(L.begin(), L.end(), W.Handle);
    if (Old == L.end()) return false;
    const size_t OldIndex = size_t(Old - L.begin());
    size_t NewIndex = OldIndex;
    if (InsertAfter == HWND_TOP) {
        NewIndex = 0;
    } else if (InsertAfter == HWND_BOTTOM) {
        NewIndex = L.size() - 1;
    } else {
        const auto A = std::find(L.begin(), L.end(), InsertAfter);
        if (A == L.end() || *A == W.Handle) return false;
        const size_t AIndex = size_t(A - L.begin());
        NewIndex = AIndex < OldIndex ? AIndex + 1 : AIndex;
    }
    if (NewIndex == OldIndex) return false;
    const std::vector<HWND> Before = L;
    L.erase(L.begin() + ptrdiff_t(OldIndex));
    L.insert(L.begin() + ptrdiff_t(NewIndex), W.Handle);
    ChildrenChanged();
    if (!W.Parent || !IsVisibleChain(W)) return true;  // top-level windows have stores of their own

    const TPixRegion Mine = ShapeInParent(W);
    const size_t Lo = std::min(OldIndex, NewIndex), Hi = std::max(OldIndex, NewIndex);
    for (size_t I = Lo; I <= Hi; ++I) {
        const HWND S = Before[I];
        TWindow* SW = LookupWindow(S);
        if (!SW || S == W.Handle) continue;
        TPixRegion Overlap = ShapeInParent(*SW);
        Overlap.Intersect(Mine);
        if (Overlap.Empty()) continue;
        TWindow& Upper = NewIndex < OldIndex ? W : *SW;
        const TPixRegion Area = ToWindowCoords(Upper, Overlap);
        InvalidateWindowArea(Upper, &Area, true, true, TChildren::All);
    }
    return true;
}

}  // namespace

BOOL SetWindowPos(HWND Wnd, HWND InsertAfter, int32_t X, int32_t Y, int32_t Cx, int32_t Cy, UINT Flags) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return FALSE;
    WINDOWPOS Pos{Wnd, InsertAfter, X, Y, Cx, Cy, Flags};
    if (Flags & SWP_NOMOVE) {
        Pos.x = W->Rect.Left;
        Pos.y = W->Rect.Top;
    }
    if (Flags & SWP_NOSIZE) {
        Pos.cx = W->Width();
        Pos.cy = W->Height();
    }
    if (!(Flags & SWP_NOSENDCHANGING)) {
        SendMessage(Wnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&Pos));
        if (!(W = LookupWindow(Wnd))) return FALSE;
        Flags = Pos.flags;
    }
    if (Flags & SWP_NOMOVE) {
        Pos.x = W->Rect.Left;
        Pos.y = W->Rect.Top;
    }
    if (Flags & SWP_NOSIZE) {
        Pos.cx = W->Width();
        Pos.cy = W->Height();
    }
    const TRect NewRect = WindowRectAt(Pos.x, Pos.y, Pos.cx, Pos.cy);
    const TRect OldRect = W->Rect;
    const TRect OldClient = W->Client;
    const bool Moved = NewRect.Left != OldRect.Left || NewRect.Top != OldRect.Top;
    const bool Sized = NewRect.Width() != OldRect.Width() || NewRect.Height() != OldRect.Height();
    const bool FrameChanged = (Flags & SWP_FRAMECHANGED) != 0;
    const bool Redraw = !(Flags & SWP_NOREDRAW);
    const bool WasShowing = IsVisibleChain(*W);
    const TPixRegion OldShape = WasShowing ? ShapeInParent(*W) : TPixRegion();

    TRect NewClient = OldClient;
    if (Sized || FrameChanged) {
        if (!CalcClient(Wnd, NewRect, &Pos, NewClient)) return FALSE;
        W = LookupWindow(Wnd);
    }
    W->Rect = NewRect;
    W->Client = NewClient;
    ChildrenChanged();
    W->Update.IntersectRect(TRect{0, 0, NewClient.Width(), NewClient.Height()});
    if (!W->Parent && Sized) ResizeBacking(*W);
    if (!(Flags & SWP_NOZORDER)) Restack(*W, Pos.hwndInsertAfter);

    bool Shown = false, Hidden = false;
    if ((Flags & SWP_SHOWWINDOW) && !(W->Style & WS_VISIBLE)) {
        W->Style |= WS_VISIBLE;
        ChildrenChanged();
        Shown = true;
    } else if ((Flags & SWP_HIDEWINDOW) && (W->Style & WS_VISIBLE)) {
        W->Style &= ~WS_VISIBLE;
        ChildrenChanged();
        Hidden = true;
    }
    const bool Showing = IsVisibleChain(*W);
    if (Redraw) {
        if (Shown || Sized || FrameChanged || (Moved && W->Parent)) InvalidateWhole(*W);
        if (W->Parent && WasShowing) {
            TPixRegion Exposed = OldShape;
            if (Showing) {
                const TPixRegion NewShape = ShapeInParent(*W);
                pixman_region32_subtract(Exposed.get(), Exposed.get(), const_cast<pixman_region32_t*>(NewShape.get()));
            }
            if (!Exposed.Empty()) InvalidateExposed(W->Parent, Exposed);
        }
    }
    RefreshWindowDCs();
    NotifyDisplay(*W);
    if (Hidden) {
        LoseFocusWithin(Wnd);
        if (!(W = LookupWindow(Wnd))) return TRUE;
    }

    Pos.x = NewRect.Left;
    Pos.y = NewRect.Top;
    Pos.cx = NewRect.Width();
    Pos.cy = NewRect.Height();
    Pos.flags = Flags;
    SendMessage(Wnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&Pos));
    if (!(W = LookupWindow(Wnd))) return TRUE;
    if (Flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
        NotifyWinEvent(Flags & SWP_SHOWWINDOW ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, Wnd, OBJID_WINDOW, CHILDID_SELF);
    if (Moved || Sized) NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, Wnd, OBJID_WINDOW, CHILDID_SELF);
    if (Sized || NewClient.Width() != OldClient.Width() || NewClient.Height() != OldClient.Height()) {
        SendMessage(Wnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(NewClient.Width(), NewClient.Height()));
        if (!(W = LookupWindow(Wnd))) return TRUE;
    }
    if (Moved || NewClient.Left != OldClient.Left || NewClient.Top != OldClient.Top) {
        const TRect CP = ClientInParent(*W);
        SendMessage(Wnd, WM_MOVE, 0, MAKELPARAM(CP.Left, CP.Top));
    }
    return TRUE;
}

BOOL MoveWindow(HWND Wnd, int32_t X, int32_t Y, int32_t Width, int32_t Height, BOOL Repaint) {
    return SetWindowPos(Wnd, nullptr, X, Y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0 : SWP_NOREDRAW));
}

// ---- coordinates and hit points ----
BOOL GetWindowRect(HWND Wnd, TRect* R) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !R) return FALSE;
    const TPoint O = ScreenOrigin(*W);
    *R = TRect{O.X, O.Y, O.X + W->Width(), O.Y + W->Height()};
    return TRUE;
}

BOOL GetClientRect(HWND Wnd, TRect* R) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !R) return FALSE;
    *R = TRect{0, 0, W->Client.Width(), W->Client.Height()};
    return TRUE;
}

BOOL AdjustWindowRectEx(TRect* R, DWORD Style, BOOL Menu, DWORD ExStyle) {
    return AdjustWindowRectExForDpi(R, Style, Menu, ExStyle, UINT(ScreenPixelsPerInch()));
}

BOOL AdjustWindowRectExForDpi(TRect* R, DWORD Style, BOOL, DWORD ExStyle, UINT Dpi) {
    if (!R || Dpi == 0 || Dpi > UINT(INT32_MAX)) return FALSE;
    // The insets of a window large enough that none of them is clamped away.
    constexpr int32_t Big = 1 << 16;
    const TRect C = DefaultClientRect(Style, ExStyle, !(Style & WS_CHILD), Big, Big, int32_t(Dpi));
    constexpr auto Sat = SaturatedCoord;
    *R = TRect{Sat(int64_t(R->Left) - C.Left), Sat(int64_t(R->Top) - C.Top), Sat(int64_t(R->Right) + (Big - C.Right)),
               Sat(int64_t(R->Bottom) + (Big - C.Bottom))};
    return TRUE;
}

BOOL GetClientRectInWindow(HWND Wnd, TRect* R) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !R) return FALSE;
    *R = W->Client;
    return TRUE;
}

BOOL ClientToScreen(HWND Wnd, TPoint* P) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !P) return FALSE;
    const TPoint O = ScreenClientOrigin(*W);
    P->X = SaturatedCoord(int64_t(P->X) + O.X);
    P->Y = SaturatedCoord(int64_t(P->Y) + O.Y);
    return TRUE;
}

BOOL ScreenToClient(HWND Wnd, TPoint* P) {
    TWindow* W = LookupWindow(Wnd);
    if (!W || !P) return FALSE;
    const TPoint O = ScreenClientOrigin(*W);
    P->X = SaturatedCoord(int64_t(P->X) - O.X);
    P->Y = SaturatedCoord(int64_t(P->Y) - O.Y);
    return TRUE;
}

int MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count) {
    TPoint FO, TO;
    if (From) {
        TWindow* W = LookupWindow(From);
        if (!W) return 0;
        FO = ScreenClientOrigin(*W);
    }
    if (To) {
        TWindow* W = LookupWindow(To);
        if (!W) return 0;
        TO = ScreenClientOrigin(*W);
    }
    // Window origins lie within the window system's range, so only the points can overflow.
    const int32_t DX = FO.X - TO.X, DY = FO.Y - TO.Y;
    for (UINT I = 0; Points && I < Count; ++I) {
        Points[I].X = SaturatedCoord(int64_t(Points[I].X) + DX);
        Points[I].Y = SaturatedCoord(int64_t(Points[I].Y) + DY);
    }
    return int(uint32_t(uint16_t(DX)) | (uint32_t(uint16_t(DY)) << 16));
}

HWND WindowFromPoint(TPoint ScreenPoint) {
    LRESULT Hit = HTNOWHERE;
    return HitTest(ScreenPoint, &Hit);
}

HWND ChildWindowFromPoint(HWND Parent, TPoint ClientPoint) {
    TWindow* P = LookupWindow(Parent);
    if (!P) return nullptr;
    const int32_t WX = ClientPoint.X + P->Client.Left, WY = ClientPoint.Y + P->Client.Top;
    if (WX < 0 || WY < 0 || WX >= P->Width() || WY >= P->Height()) return nullptr;
    if (P->HasRegion && !pixman_region32_contains_point(P->Region.get(), WX, WY, nullptr)) return nullptr;
    // Hidden children do not count; disabled ones do.
    for (HWND C : P->Children) {
        TWindow* CW = LookupWindow(C);
        if (!CW || !(CW->Style & WS_VISIBLE)) continue;
        if (ShapeHolds(*CW, ClientPoint)) return C;
    }
    return Parent;
}

// ---- window regions ----
int SetWindowRgn(HWND Wnd, HRGN Rgn, BOOL Redraw) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return 0;
    TPixRegion New;
    if (Rgn) {
        const TRegionObj* R = Lookup<TRegionObj>(Rgn);
        if (!R) return 0;
        New = R->Rgn;
        DeleteObject(Rgn);  // the window's now: the caller's handle is spent
    }
    const TPixRegion OldShape = IsVisibleChain(*W) ? ShapeInParent(*W) : TPixRegion();
    W->HasRegion = Rgn != nullptr;
    W->Region = New;
    ChildrenChanged();
    if (Redraw && W->Parent && !OldShape.Empty()) {
        TPixRegion Exposed = OldShape;
        const TPixRegion NewShape = ShapeInParent(*W);
        pixman_region32_subtract(Exposed.get(), Exposed.get(), const_cast<pixman_region32_t*>(NewShape.get()));
        if (!Exposed.Empty()) InvalidateExposed(W->Parent, Exposed);
    }
    RefreshWindowDCs();
    // The frame is recomputed as a frame change does, so the client area can follow the shape.
    SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | (Redraw ? 0 : SWP_NOREDRAW));
    PrepareWindowPaint(Wnd);
    return 1;
}

int GetWindowRgn(HWND Wnd, HRGN Dest) {
    TWindow* W = LookupWindow(Wnd);
    TRegionObj* D = Lookup<TRegionObj>(Dest);
    if (!W || !D || !W->HasRegion) return ERROR;
    D->Rgn = W->Region;
    return D->Rgn.Type();
}

// ---- DefWindowProc ----
LRESULT DefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return 0;
    switch (Msg) {
        case WM_NCCREATE: {
            const auto* CS = reinterpret_cast<const CREATESTRUCT*>(LParam);
            if (CS && CS->lpszName) W->Text = CS->lpszName;
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            if (!LParam) return 0;
            TRect& R = WParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam)->rgrc[0] : *reinterpret_cast<TRect*>(LParam);
            const TRect C = DefaultClientRect(W->Style, W->ExStyle, !W->Parent, R.Width(), R.Height());
            R = TRect{R.Left + C.Left, R.Top + C.Top, R.Left + C.Right, R.Top + C.Bottom};
            return 0;
        }
        case WM_NCHITTEST: {
            const TPoint O = ScreenOrigin(*W);
            const int32_t X = GET_X_LPARAM(LParam) - O.X, Y = GET_Y_LPARAM(LParam) - O.Y;
            if (X < 0 || Y < 0 || X >= W->Width() || Y >= W->Height()) return HTNOWHERE;
            if (W->HasRegion && !pixman_region32_contains_point(W->Region.get(), X, Y, nullptr)) return HTNOWHERE;
            const TRect& C = W->Client;
            if (X >= C.Left && X < C.Right && Y >= C.Top && Y < C.Bottom) return HTCLIENT;
            if (const int32_t F = CaptionFrame().Frame;
                !W->Parent && (W->Style & WS_CAPTION) == WS_CAPTION && Y < C.Top && Y >= F && X >= F && X < W->Width() - F)
                return HTCAPTION;
            return HTBORDER;
        }
        case WM_NCPAINT:
            DrawDefaultFrame(Wnd);
            return 0;
        case WM_ERASEBKGND:
            return EraseWithClassBrush(Wnd, reinterpret_cast<HDC>(WParam));
        case WM_PAINT: {
            if (WParam) return 0;  // painting into a given DC is the window's own business
            PAINTSTRUCT PS;
            if (BeginPaint(Wnd, &PS)) EndPaint(Wnd, &PS);
            return 0;
        }
        case WM_SETTEXT: {
            const char* T = reinterpret_cast<const char*>(LParam);
            W->Text = T ? T : "";
            if (!W->Parent && (W->Style & WS_CAPTION) == WS_CAPTION) {
                W->FrameInvalid = true;
                ListForPaint(*W);
            }
            if (!W->Parent) Display().WindowChanged(Wnd);  // a window manager shows the title
            return TRUE;
        }
        case WM_GETTEXT: {
            char* B = reinterpret_cast<char*>(LParam);
            if (!B || WParam == 0) return 0;
            const size_t Count = std::min(W->Text.size(), size_t(WParam) - 1);
            std::memcpy(B, W->Text.data(), Count);
            B[Count] = '\0';
            return LRESULT(Count);
        }
        case WM_GETTEXTLENGTH: return LRESULT(W->Text.size());
        case WM_CLOSE: DestroyWindow(Wnd); return 0;
        case WM_SETCURSOR: return DefaultSetCursor(Wnd, WParam, LParam);
        case WM_IME_SETCONTEXT:
        case WM_IME_COMPOSITION:
        case WM_IME_CHAR: return ImeDefWindowProc(Wnd, Msg, WParam, LParam);
        default:
            DefContextMenu(Wnd, Msg, WParam, LParam);
            return 0;
    }
}

LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return Proc ? Proc(Wnd, Msg, WParam, LParam) : 0;
}

}  // namespace Windows
