// An Error made from a local variable, which it would go on referring to after the variable
// dies. (Returned by name, a local is moved into an allocation of its own instead.)
// expect: not a constant expression

#include "sentinel/owned_errors.h"

sentinel::Error Dangles() {
  const sentinel::SentinelError local{"gone when this returns"};
  sentinel::Error err = local;
  return err;
}
