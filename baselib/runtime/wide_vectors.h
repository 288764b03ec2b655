// Kernels compiled a second time for the 256-bit vector instructions of newer processors.
#pragma once

namespace quorvex {

/// Whether this processor has the instructions that `on_wide_vectors` compiles for.
inline bool has_wide_vectors() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

namespace wide_vectors_detail {
template <class Kernel>
[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] void run(const Kernel& kernel) {
  kernel();
}
}  // namespace wide_vectors_detail

/// Calls kernel(), compiled with everything it calls for 256-bit vectors where the processor has
/// them and as usual elsewhere. Four doubles to an instruction in place of two, where a kernel
/// works on lanes side by side, lets more of its rows be under way at once. The wide instructions
/// round each addition, subtraction, multiplication and division in doubles as the narrow ones do
/// (they are never fused, and no sum is reordered), so a kernel gives the same bits on every
/// processor.
template <class Kernel>
void on_wide_vectors(const Kernel& kernel) {
  if (has_wide_vectors())
    wide_vectors_detail::run(kernel);
  else
    kernel();
}

}  // namespace quorvex
