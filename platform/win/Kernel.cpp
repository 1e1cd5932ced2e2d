// Kernel stand-in: MulDiv, the last-error code and the settings read from the environment.
#include "platform/win/Kernel.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/win/Kernel_p.h"

namespace Windows {

namespace {
thread_local uint32_t LastError = ERROR_SUCCESS;
}  // namespace

uint32_t GetLastError() { return LastError; }
void SetLastError(uint32_t Code) { LastError = Code; }

int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
    if (C == 0) return -1;
    const int64_t P = int64_t(A) * B;  // |P| <= 2^62: no overflow
    // Round the magnitudes, then apply the sign, so halves go away from zero either way.
    const uint64_t N = P < 0 ? uint64_t(0) - uint64_t(P) : uint64_t(P);
    const uint64_t D = C < 0 ? uint64_t(0) - uint64_t(int64_t(C)) : uint64_t(C);
    uint64_t Q = N / D;
    if (2 * (N % D) >= D) ++Q;  // the remainder is below 2^31: no overflow
    const bool Negative = (P < 0) != (C < 0);
    const int64_t R = Negative ? -int64_t(Q) : int64_t(Q);  // Q <= 2^62
    if (R < std::numeric_limits<int32_t>::min() || R > std::numeric_limits<int32_t>::max()) return -1;
    return int32_t(R);
}

}  // namespace Windows

namespace Windows::detail {

uint64_t EnvironmentCount(const char* Name, uint64_t Default) {
    const char* Env = std::getenv(Name);
    if (!Env || !*Env) return Default;
    char* End = nullptr;
    const unsigned long long V = std::strtoull(Env, &End, 10);
    return *End == '\0' ? uint64_t(V) : Default;
}

}  // namespace Windows::detail
