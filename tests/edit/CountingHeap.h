// Replacement global allocation functions that report each allocation to CountingHeapNote(),
// which the including program defines before including this. Include it in one file of a
// program only: it defines malloc, calloc, realloc, free and the operators new and delete.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

void CountingHeapNote();

// glibc's own entry points, so that C allocations (pixman, FreeType, the C library) count too.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

extern "C" void* malloc(size_t N) {
    CountingHeapNote();
    return __libc_malloc(N);
}
extern "C" void* calloc(size_t N, size_t S) {
    CountingHeapNote();
    return __libc_calloc(N, S);
}
extern "C" void* realloc(void* P, size_t N) {
    CountingHeapNote();
    return __libc_realloc(P, N);
}
extern "C" void free(void* P) { __libc_free(P); }

void* operator new(size_t N) {
    if (void* P = malloc(N ? N : 1)) return P;
    throw std::bad_alloc();
}
void* operator new[](size_t N) { return operator new(N); }
void* operator new(size_t N, const std::nothrow_t&) noexcept { return malloc(N ? N : 1); }
void* operator new[](size_t N, const std::nothrow_t&) noexcept { return malloc(N ? N : 1); }
void operator delete(void* P) noexcept { free(P); }
void operator delete[](void* P) noexcept { free(P); }
void operator delete(void* P, size_t) noexcept { free(P); }
void operator delete[](void* P, size_t) noexcept { free(P); }
void* operator new(size_t N, std::align_val_t A) {
    CountingHeapNote();
    const size_t Al = size_t(A) < sizeof(void*) ? sizeof(void*) : size_t(A);
    void* P = nullptr;
    if (posix_memalign(&P, Al, N ? N : 1) != 0) throw std::bad_alloc();
    return P;
}
void* operator new[](size_t N, std::align_val_t A) { return operator new(N, A); }
void operator delete(void* P, std::align_val_t) noexcept { free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { free(P); }
void operator delete(void* P, size_t, std::align_val_t) noexcept { free(P); }
void operator delete[](void* P, size_t, std::align_val_t) noexcept { free(P); }
