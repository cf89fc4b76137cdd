// A copy of a value that a plugin made stands alone: once the plugin is unloaded, the copy is
// still matched and found, since it points to the record of the image that copied it.

#include <gtest/gtest.h>

#include <optional>

#include "plugin.h"
#include "plugin_loading.h"
#include "sentinel/sentinel_errors.h"
#include "test_kinds.h"

namespace {

using plugin_loading::Load;
using plugin_loading::Loaded;
using plugin_loading::Unload;

TEST(UnloadTest, ACopyOfAPluginsValueOutlivesThePlugin) {
  void* plugin = Load(PLUGIN_PATH);
  ASSERT_NE(plugin, nullptr) << PLUGIN_PATH;
  const auto coded7 = plugin_loading::LookUp<PluginCoded7Function>(plugin, kPluginCoded7);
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
