// library/registry.h: the targets and codecs that the program registers, as the encoding reads
// them. Not installed.

#ifndef SENTINEL_LIBRARY_REGISTRY_H_
#define SENTINEL_LIBRARY_REGISTRY_H_

#include <string>
#include <string_view>

// Relative to this file, so that the sources build with no include directory given.
#include "../sentinel/encoding.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// A registered target, with the name of its kind and its text, by which the encoding knows it.
struct RegisteredTarget {
  Error target;
  std::string kind;
  std::string text;
  const RegisteredTarget* next;
};

// A registered codec, under its name.
struct RegisteredCodecEntry {
  std::string name;
  bool is_value;
  RegisteredCodec codec;
  const RegisteredCodecEntry* next;
};

// The lists, newest first. Entries are never removed, so a list read once stays valid.
[[nodiscard]] const RegisteredTarget* RegisteredTargets() noexcept;
[[nodiscard]] const RegisteredCodecEntry* RegisteredCodecs() noexcept;

// The registered target of this kind's name and text, or null.
[[nodiscard]] const RegisteredTarget* FindTarget(std::string_view kind,
                                                 std::string_view text) noexcept;

// The name of an error's kind as the encoding gives it: as the verbose form spells it, with the
// library's inline namespace left out in every build, with type information or without.
[[nodiscard]] std::string WireKindName(const ErrorValue& err);

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_REGISTRY_H_
