/*
 * Resolves one fixed name; others get a wrapped sentinel.
 */
#include "lookups.h"

#include <string>

sentinel::Error LookUp(std::string_view name, int& id) {
  if (name == "root") {
    id = 0;
    return {};
  }
  // `id` stays unwritten on failure.
  return sentinel::Wrap(sentinel::ErrId, "user " + std::string(name));
}
