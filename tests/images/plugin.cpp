// A plugin, loaded and unloaded at run time, that makes a test_kinds::Coded{7}.

#include "plugin.h"

#include "test_kinds.h"

extern "C" PLUGIN_API const sentinel::ErrorValue* PluginCoded7() noexcept {
  static constexpr test_kinds::Coded kCoded{7};
  return &kCoded;
}
