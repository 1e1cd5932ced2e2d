// AVX2 row kernels.
