// A copy of a value that a plugin made stands alone: once the plugin is unloaded, the copy is
// still matched and found, since it points to the record of the image that copied it.

#include <gtest/gtest.h>

#include <optional>

#include "plugin.h"
#include "sentinel_errors.h"
#include "test_kinds.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Loading, looking into and unloading a plugin, and asking whether it is still loaded.
#if defined(_WIN32)
void* Load(const char* path) { return LoadLibraryA(path); }
void Unload(void* plugin) { FreeLibrary(static_cast<HMODULE>(plugin)); }
PluginCoded7Function LookUp(void* plugin) {
  // GetProcAddress gives every function one type, which is cast to its own through void*.
  void* function = reinterpret_cast<void*>(  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
      GetProcAddress(static_cast<HMODULE>(plugin), kPluginCoded7));
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a function looked up by name
  return reinterpret_cast<PluginCoded7Function>(function);
}
bool Loaded(const char* path) { return GetModuleHandleA(path) != nullptr; }
#else
void* Load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void Unload(void* plugin) { dlclose(plugin); }
PluginCoded7Function LookUp(void* plugin) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a function looked up by name
  return reinterpret_cast<PluginCoded7Function>(dlsym(plugin, kPluginCoded7));
}
bool Loaded(const char* path) {
  void* plugin = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (plugin != nullptr) {
    dlclose(plugin);
  }
  return plugin != nullptr;
}
#endif

TEST(UnloadTest, ACopyOfAPluginsValueOutlivesThePlugin) {
  void* plugin = Load(PLUGIN_PATH);
  ASSERT_NE(plugin, nullptr) << PLUGIN_PATH;
  const PluginCoded7Function coded7 = LookUp(plugin);
  ASSERT_NE(coded7, nullptr);
  const auto* found = sentinel::Find<test_kinds::Coded>(*coded7());
  ASSERT_NE(found, nullptr);
  ASSERT_NE(&found->KindInfo(), &sentinel::internal::kKindInfo<test_kinds::Coded>)
      << "the plugin keeps records of its own";
  const std::optional<test_kinds::Coded> copy = *found;
  Unload(plugin);
  ASSERT_FALSE(Loaded(PLUGIN_PATH)) << "the plugin was not unloaded";

  EXPECT_EQ(&copy->KindInfo(), &sentinel::internal::kKindInfo<test_kinds::Coded>);
  EXPECT_TRUE(sentinel::Matches(*copy, test_kinds::Coded{7}));
  EXPECT_FALSE(sentinel::Matches(*copy, test_kinds::Coded{8}));
  EXPECT_EQ(sentinel::Find<test_kinds::Coded>(*copy), &*copy);
  EXPECT_EQ(copy->Code(), 7);
}

}  // namespace
