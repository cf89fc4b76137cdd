// A library of the project's own whose calls fail with the error library's errors.

#ifndef LOOKUPS_H_
#define LOOKUPS_H_

#include <sentinel/owned_errors.h>

#include <string_view>

// The user's ID for `name`; fails with an error that matches sentinel::ErrId for a name it
// does not know.
sentinel::Error LookUp(std::string_view name, int& id);

#endif  // LOOKUPS_H_
