// When vector work is worth handing to the worker pool.
#pragma once

#include <atomic>

namespace quorvex {

/// Waking the workers costs as much as a loop over about this many elements.
inline constexpr int kShortestThreadedLength = 50000;

/// The shortest vector whose element-wise work and reductions are shared out among the workers
/// of a pool. A run starts from `kShortestThreadedLength`; SELECT MINTHREAD sets it.
inline constinit std::atomic<int> vector_thread_threshold = kShortestThreadedLength;

}  // namespace quorvex
