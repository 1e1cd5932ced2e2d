// The handle table shared by every GDI object kind.
#include <mutex>
#include <unordered_map>

#include "platform/win/Gdi_p.h"

namespace Windows::detail {
namespace {

struct THandleTable {
    std::mutex Lock;
    std::unordered_map<uintptr_t, std::unique_ptr<TGdiObject>> Objects;
    uintptr_t Next = 0x10;  // 0 stays the failure value
};

THandleTable& Table() {
    static THandleTable* T = new THandleTable;  // outlives every static that still holds handles
    return *T;
}

}  // namespace

void* RegisterObject(std::unique_ptr<TGdiObject> Obj) {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    const uintptr_t H = T.Next;
    T.Next += 4;
    T.Objects.emplace(H, std::move(Obj));
    return reinterpret_cast<void*>(H);
}

TGdiObject* LookupObject(const void* Handle) {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    auto It = T.Objects.find(reinterpret_cast<uintptr_t>(Handle));
    return It == T.Objects.end() ? nullptr : It->second.get();
}

std::unique_ptr<TGdiObject> UnregisterObject(const void* Handle) {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    auto It = T.Objects.find(reinterpret_cast<uintptr_t>(Handle));
    if (It == T.Objects.end()) return nullptr;
    std::unique_ptr<TGdiObject> Obj = std::move(It->second);
    T.Objects.erase(It);
    return Obj;
}

size_t LiveObjectCount() {
    THandleTable& T = Table();
    std::lock_guard G(T.Lock);
    size_t N = 0;
    for (const auto& [H, Obj] : T.Objects) N += Obj->Stock ? 0 : 1;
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
