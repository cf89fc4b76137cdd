// Loading a plugin, looking up its functions, unloading it, and asking whether it is still
// loaded, on Windows and on POSIX systems.

#ifndef SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_LOADING_H_
#define SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_LOADING_H_

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plugin_loading {

#if defined(_WIN32)
inline void* Load(const char* path) { return LoadLibraryA(path); }
inline void Unload(void* plugin) { FreeLibrary(static_cast<HMODULE>(plugin)); }
template <class Function>
Function LookUp(void* plugin, const char* name) {
  // GetProcAddress gives every function one type, which is cast to its own through void*.
  void* function = reinterpret_cast<void*>(  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
      GetProcAddress(static_cast<HMODULE>(plugin), name));
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a function looked up by name
  return reinterpret_cast<Function>(function);
}
inline bool Loaded(const char* path) { return GetModuleHandleA(path) != nullptr; }
#else
inline void* Load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
inline void Unload(void* plugin) { dlclose(plugin); }
template <class Function>
Function LookUp(void* plugin, const char* name) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a function looked up by name
  return reinterpret_cast<Function>(dlsym(plugin, name));
}
inline bool Loaded(const char* path) {
  void* plugin = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (plugin != nullptr) {
    dlclose(plugin);
  }
  return plugin != nullptr;
}
#endif

}  // namespace plugin_loading

#endif  // SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_LOADING_H_
