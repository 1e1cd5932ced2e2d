// Internals of the kernel stand-in shared by its sources. Not installed.
#pragma once

#include <cstdint>

namespace Windows::detail {

// The whole decimal number in the environment variable Name; Default when it is unset, empty
// or anything else (garbage keeps the default).
uint64_t EnvironmentCount(const char* Name, uint64_t Default);

}  // namespace Windows::detail
