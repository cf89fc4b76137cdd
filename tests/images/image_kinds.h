// A library that makes errors and matches them, built as a shared library or DLL of its own so
// that tests can match what it made against what the program made, in both directions.

#ifndef SENTINEL_MATCH_TESTS_IMAGES_IMAGE_KINDS_H_
#define SENTINEL_MATCH_TESTS_IMAGES_IMAGE_KINDS_H_

#include "sentinel/owned_errors.h"
#include "sentinel/sentinel_errors.h"

#if defined(_WIN32)
#if defined(IMAGE_KINDS_BUILDING)
#define IMAGE_KINDS_API __declspec(dllexport)
#else
#define IMAGE_KINDS_API __declspec(dllimport)
#endif
#else
#define IMAGE_KINDS_API [[gnu::visibility("default")]]
#endif

namespace image_kinds {

// Errors made inside the library: the sentinels as the library has them, a SentinelError with
// the text "Wrong ID" made at run time, test_kinds::Coded{7}, a test_kinds::UserNotFound, and the
// library's own kSameNamed (same_named_kind.h).
IMAGE_KINDS_API const sentinel::ErrorValue& ErrId() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& ErrTest() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& MadeAtRunTime() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& Coded7() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& NotFound() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& SameNamed() noexcept;

// Errors of the kinds of versioned_kinds.h: Unscoped{7}, store::v1::NotFound{7},
// app::Boxed<std::string> of "Wrong ID", app::Boxed<std::vector<int>> of {1, 2, 3}, and
// app::ParseNumberFailed of 7.
IMAGE_KINDS_API const sentinel::ErrorValue& UnscopedSeven() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& StoreNotFound() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& BoxedText() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& BoxedNumbers() noexcept;
IMAGE_KINDS_API const sentinel::ErrorValue& ParseFailed() noexcept;

// Owned errors, made and dropped by the library: a test_kinds::Coded{9} that it made with
// MakeError(); `cause` wrapped with the context "in the library"; an Error dropped there; and
// the function with which the library destroys a Coded that it allocated.
IMAGE_KINDS_API sentinel::Error MadeInLibrary();
IMAGE_KINDS_API sentinel::Error WrappedInLibrary(sentinel::Error cause);
IMAGE_KINDS_API void DroppedInLibrary(sentinel::Error err) noexcept;
IMAGE_KINDS_API sentinel::internal::Owner::Destroyer LibraryDestroyerOfCoded() noexcept;

// How the library was built: with run-time type information, and by GCC (whose spellings of
// plain names the records keep).
IMAGE_KINDS_API bool HasTypeInformation() noexcept;
IMAGE_KINDS_API bool SpelledByGcc() noexcept;

// sentinel::Matches(), as the library's own code does it.
IMAGE_KINDS_API bool MatchesInLibrary(sentinel::ErrorRef err, sentinel::ErrorRef target) noexcept;

// The code of the test_kinds::Coded that sentinel::Find() finds in `err`, as the library's own
// code does it, or -1 if it finds none.
IMAGE_KINDS_API int FindCodeInLibrary(sentinel::ErrorRef err) noexcept;

}  // namespace image_kinds

#endif  // SENTINEL_MATCH_TESTS_IMAGES_IMAGE_KINDS_H_
