// Looks up a user it knows and one it does not, and checks what each gives. Exits 0 when both
// come out as documented. Built with EXPECTED_SENTINEL_VERSION, it checks that the headers it
// found are of that version.

#include <sentinel/sentinel_errors.h>
#include <sentinel/version.h>

#include <cstdio>
#include <sstream>

#include "lookups.h"

#ifdef EXPECTED_SENTINEL_VERSION
static_assert(SENTINEL_VERSION == EXPECTED_SENTINEL_VERSION, "the headers of another version");
#endif

int main() {
  int id = -1;
  const bool known = !LookUp("root", id) && id == 0;
  const sentinel::Error unknown = LookUp("nobody", id);
  std::ostringstream text;
  text << unknown;
  const bool matched =
      sentinel::Matches(unknown, sentinel::ErrId) && text.str() == "user nobody: Wrong ID";
  std::printf("known: %s, unknown: %s\n", known ? "ok" : "wrong", matched ? "ok" : "wrong");
  return known && matched ? 0 : 1;
}
