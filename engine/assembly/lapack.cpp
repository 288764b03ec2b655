#include "engine/assembly/lapack.h"

#include <dlfcn.h>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/text_ref.h"

namespace quorvex::lapack {
namespace {

constexpr const char* kLibrary = "liblapacke.so.3";

Routines load() {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    throw RTException(format_text("The dense solver cannot load %s: %s", kLibrary, dlerror()),
                      stop_exec);
  const auto find = [library](const char* name) {
    void* routine = dlsym(library, name);
    if (!routine)
      throw RTException(format_text("The dense solver finds no %s in %s", name, kLibrary),
                        stop_exec);
    return routine;
  };
  // The library's own dependencies are searched too; only an OpenBLAS below it has a pool.
  return {reinterpret_cast<decltype(Routines::dgesv)>(find("LAPACKE_dgesv")),
          reinterpret_cast<decltype(Routines::dgetrf)>(find("LAPACKE_dgetrf")),
          reinterpret_cast<decltype(Routines::dgecon)>(find("LAPACKE_dgecon")),
          reinterpret_cast<decltype(Routines::dgeev)>(find("LAPACKE_dgeev")),
          reinterpret_cast<void (*)(int)>(dlsym(library, "openblas_set_num_threads"))};
}

}  // namespace

const Routines& routines() {
  static const Routines loaded = load();
  return loaded;
}

}  // namespace quorvex::lapack
