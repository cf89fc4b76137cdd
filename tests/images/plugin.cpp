// A plugin, loaded and unloaded at run time, that makes a test_kinds::Coded{7}, and errors of its
// own, made, wrapped, joined, attached, matched, found and printed inside it. PLUGIN_VERSION tells
// two builds apart.

#include "plugin.h"

#include <string_view>

#include "sentinel/owned_errors.h"
#include "test_kinds.h"

namespace {
#ifdef PLUGIN_VERSION
constexpr int kVersion = PLUGIN_VERSION;
#else
constexpr int kVersion = 1;
#endif
}  // namespace

extern "C" PLUGIN_API const sentinel::ErrorValue* PluginCoded7() noexcept {
  static constexpr test_kinds::Coded kCoded{7};
  return &kCoded;
}

extern "C" PLUGIN_API int PluginVersionOfItsErrors() noexcept {
  const sentinel::Error coded = sentinel::MakeError<test_kinds::Coded>(kVersion);
  const sentinel::Error err = sentinel::Attach(
      sentinel::Join(sentinel::Wrap(coded, "in the plugin"), sentinel::Describe(coded, "said")),
      kVersion);
  const auto* found = sentinel::Find<test_kinds::Coded>(err);
  const int* attached = sentinel::Find<int>(err);
  const bool as_documented = found != nullptr && attached != nullptr && *attached == kVersion &&
                             sentinel::Matches(err, test_kinds::Coded{kVersion}) &&
                             err->Error() == std::string_view("in the plugin: coded\nsaid") &&
                             !sentinel::Verbose(err).Text().empty();
  return as_documented ? found->Code() : 0;
}
