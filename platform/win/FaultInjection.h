// Fault injection for tests: makes the stand-in refuse a resource the way the platform does
// when it runs out (a 0 / NULL handle, GetLastError() = ERROR_NOT_ENOUGH_MEMORY). Not part of
// the platform it stands in for; compiled in always, one relaxed atomic load per creation.
#pragma once

#include <cstdint>

namespace Windows::Testing {

// What can be made to fail, and the calls that count as one creation of it.
enum class TResource : uint8_t {
    DIBSection,  // CreateDIBSection
    DC,          // CreateCompatibleDC, GetDC, GetWindowDC, BeginPaint
    Region,      // CreateRectRgn, CreateRectRgnIndirect, CreateRoundRectRgn
    Window,      // CreateWindowEx
    Font,        // CreateFontIndirect
    Brush,       // CreateSolidBrush, CreatePen
    Selection,   // SelectObject of a bitmap into a DC
};
inline constexpr int ResourceKinds = 7;
const char* ResourceName(TResource Kind);

// The Nth creation of Kind from now fails (N = 1: the next one); the ones before it and after
// it succeed. N = 0 disarms Kind.
void FailNth(TResource Kind, uint32_t N);
// Every creation of Kind fails until StopFailing.
void FailAll(TResource Kind);
// Creations of Kind (of every kind without an argument) succeed again.
void StopFailing(TResource Kind);
void StopFailing();
// Whether a FailNth of Kind is still waiting for its creation: after an operation, true means
// the operation created fewer than N of that kind.
bool FaultPending(TResource Kind);

}  // namespace Windows::Testing

namespace Windows::detail {
// Called by each creation call first: true when this creation is to fail (the last error is
// then set). A disarmed kind costs one relaxed load.
bool InjectFault(Testing::TResource Kind);
}  // namespace Windows::detail
