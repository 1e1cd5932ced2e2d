// Fault injection: one counter per resource kind. 0 is disarmed, a positive value counts down
// the creations to the one that fails, AlwaysFail fails every one.
#include "platform/win/FaultInjection.h"

#include <atomic>

#include "platform/win/Gdi.h"
#include "platform/win/Kernel.h"

namespace Windows {
namespace {

constexpr int64_t AlwaysFail = -1;

std::atomic<int64_t> Armed[Testing::ResourceKinds];

std::atomic<int64_t>& Slot(Testing::TResource Kind) { return Armed[size_t(Kind)]; }

}  // namespace

namespace detail {
bool InjectFault(Testing::TResource Kind) {
    std::atomic<int64_t>& S = Slot(Kind);
    int64_t V = S.load(std::memory_order_relaxed);
    for (;;) {
        if (V == 0) return false;
        if (V == AlwaysFail) break;
        // Only the creation that takes the count from 1 to 0 fails.
        if (S.compare_exchange_weak(V, V - 1, std::memory_order_relaxed)) {
            if (V != 1) return false;
            break;
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
}
}  // namespace detail

namespace Testing {

const char* ResourceName(TResource Kind) {
    switch (Kind) {
        case TResource::DIBSection: return "DIB section";
        case TResource::DC: return "DC";
        case TResource::Region: return "region";
        case TResource::Window: return "window";
        case TResource::Font: return "font";
        case TResource::Brush: return "brush";
        case TResource::Selection: return "bitmap selection";
    }
    return "?";
}

void FailNth(TResource Kind, uint32_t N) { Slot(Kind).store(int64_t(N), std::memory_order_relaxed); }
void FailAll(TResource Kind) { Slot(Kind).store(AlwaysFail, std::memory_order_relaxed); }
void StopFailing(TResource Kind) { Slot(Kind).store(0, std::memory_order_relaxed); }
void StopFailing() {
    for (auto& S : Armed) S.store(0, std::memory_order_relaxed);
}
bool FaultPending(TResource Kind) { return Slot(Kind).load(std::memory_order_relaxed) > 0; }

// The older single-shot interface of the GDI tests.
void FailNext(TGdiFault Fault) {
    FailNth(Fault == TGdiFault::CreateDIBSection     ? TResource::DIBSection
            : Fault == TGdiFault::CreateCompatibleDC ? TResource::DC
                                                     : TResource::Selection,
            1);
}
void ClearFaults() { StopFailing(); }

}  // namespace Testing
}  // namespace Windows
