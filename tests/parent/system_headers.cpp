// Includes every public header, to be compiled under warnings that the headers themselves would
// give where they were not system headers.
#include <sentinel/owned_errors.h>
#include <sentinel/sentinel_errors.h>
#include <sentinel/system_errors.h>

int main() { return sentinel::Matches(sentinel::ErrId, sentinel::ErrTest) ? 1 : 0; }
