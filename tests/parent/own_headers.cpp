// Headers of the project's own whose names the library's headers also have, found through an
// include directory that comes after the library's: they must be the project's.

#include "internal/search.h"
#include "system_errors.h"

#include <sentinel/system_errors.h>

static_assert(PARENT_OWN_SYSTEM_ERRORS_H == 1, "system_errors.h was the library's");
static_assert(PARENT_OWN_INTERNAL_SEARCH_H == 1, "internal/search.h was the library's");

int main() { return sentinel::Matches(sentinel::ErrId, sentinel::ErrTest) ? 1 : 0; }
