// The IBus client: placeholder until it is written.
#include "platform/win/Imm_p.h"

namespace Windows::detail {
std::unique_ptr<TImeFramework> StartIBus() { return nullptr; }
}  // namespace Windows::detail
