// The one function of a plugin that unload_test.cpp loads, looked up by its name.

#ifndef SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_H_
#define SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_H_

#include "sentinel_errors.h"

#if defined(_WIN32)
#define PLUGIN_API __declspec(dllexport)
#else
#define PLUGIN_API [[gnu::visibility("default")]]
#endif

// A test_kinds::Coded{7} made by the plugin.
extern "C" PLUGIN_API const sentinel::ErrorValue* PluginCoded7() noexcept;
using PluginCoded7Function = const sentinel::ErrorValue* (*)() noexcept;
inline constexpr const char* kPluginCoded7 = "PluginCoded7";

#endif  // SENTINEL_MATCH_TESTS_IMAGES_PLUGIN_H_
