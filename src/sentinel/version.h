// sentinel/version.h: which version of the error library these headers are. Every header of the
// library includes it.
//
//   SENTINEL_VERSION_MAJOR   raised by a change that breaks source or ABI compatibility
//   SENTINEL_VERSION_MINOR   raised by additions
//   SENTINEL_VERSION_PATCH   raised by fixes
//   SENTINEL_VERSION         all three as one number: MAJOR * 10000 + MINOR * 100 + PATCH
//
// Example:
//
//   #include <sentinel/version.h>
//   #if SENTINEL_VERSION < 10100  // before 1.1.0
//   #error "this program needs version 1.1 of the sentinel error library or later"
//   #endif
//
// Every name of the library is declared in the inline namespace sentinel::v1, whose number is
// the major version: code always spells sentinel::Error, and a program whose parts were built
// against two incompatible versions fails to link rather than mixing them. The build reads the
// version from this file, so the package's version and these macros are one.

#ifndef SENTINEL_VERSION_H_
#define SENTINEL_VERSION_H_

// NOLINTBEGIN(cppcoreguidelines-macro-usage): tested by the preprocessor
#define SENTINEL_VERSION_MAJOR 1
#define SENTINEL_VERSION_MINOR 4
#define SENTINEL_VERSION_PATCH 0

#define SENTINEL_VERSION \
  (SENTINEL_VERSION_MAJOR * 10000 + SENTINEL_VERSION_MINOR * 100 + SENTINEL_VERSION_PATCH)
// NOLINTEND(cppcoreguidelines-macro-usage)

#endif  // SENTINEL_VERSION_H_
