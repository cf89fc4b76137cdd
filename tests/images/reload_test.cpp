// A plugin that made kinds and errors of its own is unloaded when it is closed, whatever its
// visibility, and loading it again serves its new code: with GCC, a constant of the library's
// headers shared with other images would be a unique symbol, which keeps a plugin loaded for
// good. The test copies the plugin's first build to a path of its own, loads it, unloads it,
// copies the second build over it, and loads that.

#include <gtest/gtest.h>

#include <filesystem>

#include "plugin.h"
#include "plugin_loading.h"

namespace {

// Loads the plugin at `path`, asks it for the version of its errors, and unloads it.
int VersionOfItsErrors(const char* path) {
  void* plugin = plugin_loading::Load(path);
  if (plugin == nullptr) {
    ADD_FAILURE() << "cannot load " << path;
    return -1;
  }
  const auto version =
      plugin_loading::LookUp<PluginVersionFunction>(plugin, kPluginVersionOfItsErrors);
  const int got = version != nullptr ? version() : -1;
  plugin_loading::Unload(plugin);
  return got;
}

TEST(ReloadTest, AnUnloadedPluginIsGoneAndItsReloadServesItsNewCode) {
  namespace fs = std::filesystem;
  const fs::path copy = fs::current_path() / RELOADED_FILE_NAME;
  const std::string loaded = copy.string();
  fs::remove(copy);
  fs::copy_file(PLUGIN_FIRST, copy);
  EXPECT_EQ(VersionOfItsErrors(loaded.c_str()), 1);
  ASSERT_FALSE(plugin_loading::Loaded(loaded.c_str())) << "the plugin was not unloaded";

  fs::remove(copy);  // rather than overwrite_existing, which mingw-w64's library gets wrong
  fs::copy_file(PLUGIN_SECOND, copy);
  EXPECT_EQ(VersionOfItsErrors(loaded.c_str()), 2);
  EXPECT_FALSE(plugin_loading::Loaded(loaded.c_str()));
  fs::remove(copy);
}

}  // namespace
