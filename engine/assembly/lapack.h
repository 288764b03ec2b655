// LAPACK's C interface, without the macros of C's complex numbers.
#pragma once

#include <complex>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

/// Left alone, the library takes every core, whatever THREADS says.
extern "C" void openblas_set_num_threads(int count);
