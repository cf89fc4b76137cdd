// Looks up a user it knows and one it does not, and checks what each gives. Exits 0 when both
// come out as documented.

#include <sentinel/sentinel_errors.h>

#include <cstdio>
#include <sstream>

#include "lookups.h"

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
