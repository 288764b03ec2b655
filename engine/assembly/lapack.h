// The dense LAPACK routines of the direct solver and of the matrix analyses.
//
// The library is loaded on the first call. Loaded with the program, its thread pool would start a
// thread on every core at each start, and each would spin for a while before it slept, in every run
// whether it solves densely or not.
#pragma once

#include <complex>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

namespace quorvex::lapack {

struct Routines {
  decltype(&LAPACKE_dgesv) dgesv;
  decltype(&LAPACKE_dgetrf) dgetrf;
  decltype(&LAPACKE_dgecon) dgecon;
  decltype(&LAPACKE_dgeev) dgeev;
  /// Null when the library has no thread pool to size.
  void (*set_num_threads)(int);
};

/// Loads the library when first asked; a library that cannot be loaded is a `stop_exec` error.
const Routines& routines();

}  // namespace quorvex::lapack
