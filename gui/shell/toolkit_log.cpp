#include "gui/shell/toolkit_log.h"

#include <dlfcn.h>

#include <mutex>

#include "baselib/runtime/recovery.h"

namespace quorvex::gui {

void install_toolkit_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    // GLib is in the process already, loaded by the toolkit, so its entry is looked up there.
    using Handler = void (*)(const char*, int, const char*, void*);
    using SetHandler = unsigned (*)(const char*, int, Handler, void*);
    const auto set_handler = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "g_log_set_handler"));
    if (!set_handler) return;
    // Recursive and fatal messages, errors, criticals and warnings.
    constexpr int kLevels = 1 | 2 | 4 | 8 | 16;
    for (const char* domain : {"Gtk", "Gdk"})
      set_handler(domain, kLevels, &platform::glib_log_handler, nullptr);
  });
}

}  // namespace quorvex::gui
