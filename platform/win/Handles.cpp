// The handle table shared by every GDI object kind.
//
// Handles are increasing numbers that are never reused, so a stale handle is simply unknown.
// The table is an open-addressing hash of handle values with linear probing and backward-shift
// deletion: registering and unregistering take no memory once it has grown to the live count.
// DC and brush objects given back are kept on small free lists and handed out again under a
// new handle, so that a paint's window DC and brushes take nothing from the heap either.
#include <mutex>
#include <vector>

#include "platform/win/Gdi_p.h"

namespace Windows::detail {
namespace {

struct TSlot {
    uintptr_t Handle = 0;  // 0: empty
    TGdiObject* Obj = nullptr;
};

constexpr size_t SpareLimit = 64;  // objects kept per recycled kind

struct THandleTable {
    std::mutex Lock;
    std::vector<TSlot> Slots = std::vector<TSlot>(256);  // a power of two
    size_t Live = 0;
    uintptr_t Next = 0x10;  // 0 stays the failure value
    std::vector<TGdiObject*> SpareDCs, SpareBrushes;
    THandleTable() {
        SpareDCs.reserve(SpareLimit);
        SpareBrushes.reserve(SpareLimit);
    }

    size_t Home(uintptr_t H) const { return size_t((H >> 2) * 0x9E3779B97F4A7C15ull >> 7) & (Slots.size() - 1); }
    size_t Find(uintptr_t H) const {
        if (H == 0) return SIZE_MAX;
        for (size_t I = Home(H);; I = (I + 1) & (Slots.size() - 1)) {
            if (Slots[I].Handle == H) return I;
            if (Slots[I].Handle == 0) return SIZE_MAX;
        }
    }
    void Place(uintptr_t H, TGdiObject* Obj) {
        size_t I = Home(H);
        while (Slots[I].Handle != 0) I = (I + 1) & (Slots.size() - 1);
        Slots[I] = TSlot{H, Obj};
    }
    void Grow() {
        std::vector<TSlot> Old(Slots.size() * 2);
        Old.swap(Slots);
        for (const TSlot& S : Old)
            if (S.Handle) Place(S.Handle, S.Obj);
    }
    // Empties slot I and moves later members of its probe run back so that no lookup stops short.
    void Remove(size_t I) {
        const size_t Mask = Slots.size() - 1;
        size_t Hole = I;
        for (size_t J = (I + 1) & Mask; Slots[J].Handle != 0; J = (J + 1) & Mask) {
            const size_t H = Home(Slots[J].Handle);
            // J's entry may fill the hole when its home does not lie cyclically in (Hole, J].
            if (((J - H) & Mask) >= ((J - Hole) & Mask)) {
                Slots[Hole] = Slots[J];
                Hole = J;
            }
        }
        Slots[Hole] = TSlot{};
    }
};

THandleTable& Table() {
    static THandleTable* T = new THandleTable;  // outlives every static that still holds handles
    return *T;
}

}  // namespace

void* RegisterObject(std::unique_ptr<TGdiObject> Obj) {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    if ((T.Live + 1) * 2 > T.Slots.size()) T.Grow();  // throws bad_alloc with the table unchanged
    const uintptr_t H = T.Next;
    T.Next += 4;
    T.Place(H, Obj.release());
    ++T.Live;
    return reinterpret_cast<void*>(H);
}

TGdiObject* LookupObject(const void* Handle) {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    const size_t I = T.Find(reinterpret_cast<uintptr_t>(Handle));
    return I == SIZE_MAX ? nullptr : T.Slots[I].Obj;
}

bool UnregisterObject(const void* Handle) {
    THandleTable& T = Table();
    TGdiObject* Obj = nullptr;
    {
        std::lock_guard G(T.Lock);
        const size_t I = T.Find(reinterpret_cast<uintptr_t>(Handle));
        if (I == SIZE_MAX) return false;
        Obj = T.Slots[I].Obj;
        T.Remove(I);
        --T.Live;
    }
    // Outside the lock: letting go of a DC looks up the bitmaps and fonts it held.
    std::vector<TGdiObject*>* Spares = nullptr;
    if (Obj->Kind == TObjKind::DC) {
        static_cast<TDCObj*>(Obj)->Clear();
        Spares = &T.SpareDCs;
    } else if (Obj->Kind == TObjKind::Brush) {
        Spares = &T.SpareBrushes;
    }
    if (Spares) {
        std::lock_guard G(T.Lock);
        if (Spares->size() < SpareLimit) {
            Spares->push_back(Obj);  // within the reserved capacity
            return true;
        }
    }
    delete Obj;
    return true;
}

std::unique_ptr<TGdiObject> TakeSpare(TObjKind Kind) {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    std::vector<TGdiObject*>& Spares = Kind == TObjKind::DC ? T.SpareDCs : T.SpareBrushes;
    if (Kind != TObjKind::DC && Kind != TObjKind::Brush) return nullptr;
    if (Spares.empty()) return nullptr;
    TGdiObject* Obj = Spares.back();
    Spares.pop_back();
    return std::unique_ptr<TGdiObject>(Obj);
}

void ReserveSpareDCClips(int Rects) {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    for (TGdiObject* Obj : T.SpareDCs) static_cast<TDCObj*>(Obj)->ReserveClip(Rects);
}

size_t LiveObjectCount() {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    size_t N = 0;
    for (const TSlot& S : T.Slots) N += S.Handle && !S.Obj->Stock ? 1 : 0;
    return N;
}

}  // namespace Windows::detail

namespace Windows {

BOOL DeleteObject(HGDIOBJ Obj) {
    using namespace detail;
    TGdiObject* O = LookupObject(Obj);
    if (!O || O->Kind == TObjKind::DC) return FALSE;
    if (O->Stock) return TRUE;  // stock objects stay, as the platform's do
    if (O->Kind == TObjKind::Bitmap && static_cast<TBitmapObj*>(O)->SelectedInto) return FALSE;
    if (O->Kind == TObjKind::Font && static_cast<TFontObj*>(O)->Selections > 0) return FALSE;
    UnregisterObject(Obj);
    return TRUE;
}

namespace Testing {
size_t LiveGdiObjects() { return detail::LiveObjectCount(); }
}  // namespace Testing

}  // namespace Windows
