// The functions of the plugin that unload_test.cpp and reload_test.cpp load, looked up by their
// names.

#ifndef SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_H_
#define SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_H_

#include "sentinel/sentinel_errors.h"

#if defined(_WIN32)
#define PLUGIN_API __declspec(dllexport)
#else
#define PLUGIN_API [[gnu::visibility("default")]]
#endif

// A test_kinds::Coded{7} made by the plugin.
extern "C" PLUGIN_API const sentinel::ErrorValue* PluginCoded7() noexcept;
using PluginCoded7Function = const sentinel::ErrorValue* (*)() noexcept;
inline constexpr const char* kPluginCoded7 = "PluginCoded7";

// The plugin's version, when errors that it made, wrapped, joined, matched and found inside it
// came out as documented; 0 otherwise.
extern "C" PLUGIN_API int PluginVersionOfItsErrors() noexcept;
using PluginVersionFunction = int (*)() noexcept;
inline constexpr const char* kPluginVersionOfItsErrors = "PluginVersionOfItsErrors";

#endif  // SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_H_
