// Kernels compiled a second time for the vector instructions of newer processors.
#pragma once

#include <algorithm>
#include <utility>

namespace quorvex {

/// Whether this processor has the instructions that `on_wide_vectors` compiles for.
inline bool has_wide_vectors() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

namespace wide_vectors_detail {
inline int& fused_level() {
  static int level = !__builtin_cpu_supports("fma")                                            ? 0
                     : __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 2
                     : __builtin_cpu_supports("avx2")                                          ? 1
                                                                                               : 0;
  return level;
}
}  // namespace wide_vectors_detail

/// The instructions that `on_fused_vectors` compiles for: 2 for 512-bit vectors with fused
/// multiply-adds, 1 for 256-bit ones, 0 for neither.
inline int fused_vector_level() { return wide_vectors_detail::fused_level(); }

/// Keeps `on_fused_vectors` at most at `level` while it lives, so that the copies of a kernel can
/// be compared on one processor. Not to be made while kernels run.
class FusedVectorLimit {
 public:
  explicit FusedVectorLimit(int level)
      : before_(std::exchange(wide_vectors_detail::fused_level(),
                              std::min(level, wide_vectors_detail::fused_level()))) {}
  ~FusedVectorLimit() { wide_vectors_detail::fused_level() = before_; }
  FusedVectorLimit(const FusedVectorLimit&) = delete;
  FusedVectorLimit& operator=(const FusedVectorLimit&) = delete;

 private:
  int before_;
};

namespace wide_vectors_detail {
template <class Kernel>
[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] void run(const Kernel& kernel) {
  kernel();
}
template <class Kernel>
[[gnu::target("avx2,fma"), gnu::flatten, gnu::noinline]] void run_fused(const Kernel& kernel) {
  kernel();
}
template <class Kernel>
[[gnu::target("avx512f,avx512vl,fma,prefer-vector-width=512"), gnu::flatten, gnu::noinline]] void
run_fused_512(const Kernel& kernel) {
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

/// Calls kernel() compiled for the widest vectors at hand, with fused multiply-adds where they are.
/// Only what a kernel writes out as `std::fma` is fused, since the build lets the compiler fuse
/// nothing by itself; so a kernel gives the same bits as with `on_wide_vectors`, on any processor.
/// Where the instruction is missing, `std::fma` is a slower call with the same result.
template <class Kernel>
void on_fused_vectors(const Kernel& kernel) {
  switch (fused_vector_level()) {
    case 2: return wide_vectors_detail::run_fused_512(kernel);
    case 1: return wide_vectors_detail::run_fused(kernel);
    default: return kernel();
  }
}

}  // namespace quorvex
