// Private to this folder: how an operation's range kernel is shared out.
#pragma once

#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/thread_threshold.h"

namespace quorvex {

/// Calls kernel(first, last, worker) over 1..n. The ranges do not depend on whether threads run.
template <class Kernel>
void run_kernel(ServiceThreadVector* pool, int n, const char* label, Kernel kernel) {
  parallel_for(pool, n, label, kernel,
               n >= vector_thread_threshold.load(std::memory_order_relaxed));
}

template <class T>
T magnitude(T x) {
  return x < T() ? T(-x) : x;
}

}  // namespace quorvex
