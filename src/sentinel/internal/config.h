// internal/config.h: the marks that the library's declarations carry, as each compiler and
// platform spells them. Included by every header of the library; nothing here is part of its
// interface.

#ifndef SENTINEL_INTERNAL_CONFIG_H_
#define SENTINEL_INTERNAL_CONFIG_H_

// SENTINEL_API marks the functions that the library defines out of line, the only symbols a
// shared library of it exports: the library is built with hidden visibility, so that inline
// functions and templates stay each image's own. A DLL exports them; a program that uses the
// DLL is built with SENTINEL_SHARED defined (CMake's target and pkg-config give it), so that it
// imports them directly, and links without it too, through the import library.
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(SENTINEL_BUILDING_SHARED)
#define SENTINEL_API __declspec(dllexport)
#elif defined(SENTINEL_SHARED)
#define SENTINEL_API __declspec(dllimport)
#else
#define SENTINEL_API
#endif
#elif defined(__GNUC__)
#define SENTINEL_API __attribute__((visibility("default")))
#else
#define SENTINEL_API
#endif

// SENTINEL_IMAGE_LOCAL marks the constants that these headers define for their own use, the
// records of kinds among them, of which each program image (the executable, or a shared library)
// keeps its own. Shared between images, GCC would make them unique symbols (STB_GNU_UNIQUE), and
// a shared library that holds one is never unloaded. A DLL keeps its own in any case. (The
// sentinels ErrId and ErrTest are not marked: a kind may name them as template arguments, and
// GCC warns of a kind whose base is made of hidden ones.)
#if defined(__GNUC__) && !defined(_WIN32) && !defined(__CYGWIN__)
#define SENTINEL_IMAGE_LOCAL [[gnu::visibility("hidden")]]
#else
#define SENTINEL_IMAGE_LOCAL
#endif

// SENTINEL_LIFETIME_BOUND marks a parameter whose argument what a call gives goes on referring to
// (after a member function's qualifiers, the object it is called on), SENTINEL_BORROWER a class
// whose objects refer to what they were made from, and SENTINEL_OWNER one whose objects own what
// they refer to: then clang warns where what a call gives, or a borrower, is kept past the
// temporary it refers to. Other compilers have no such warning, and the marks are empty there.
#if defined(__has_cpp_attribute) && __has_cpp_attribute(clang::lifetimebound)
#define SENTINEL_LIFETIME_BOUND [[clang::lifetimebound]]
#else
#define SENTINEL_LIFETIME_BOUND
#endif
#if defined(__has_cpp_attribute) && __has_cpp_attribute(gsl::Pointer)
#define SENTINEL_BORROWER [[gsl::Pointer]]
#else
#define SENTINEL_BORROWER
#endif
#if defined(__has_cpp_attribute) && __has_cpp_attribute(gsl::Owner)
#define SENTINEL_OWNER [[gsl::Owner]]
#else
#define SENTINEL_OWNER
#endif

// SENTINEL_INTERNAL_NOINLINE keeps a function a call of its own, and SENTINEL_INTERNAL_PURE says
// that a function changes nothing and reads only its arguments and what they point to (see
// SENTINEL_INTERNAL_ALWAYS_INLINE below for the functions inlined wherever they are called).
// Spelled as each compiler knows them, and empty on a compiler that knows none, so that no
// compiler warns of an attribute it does not know (MSVC's C5030, an error under /WX).
#if defined(__has_cpp_attribute) && __has_cpp_attribute(gnu::noinline)
#define SENTINEL_INTERNAL_NOINLINE [[gnu::noinline]]
#elif defined(__has_cpp_attribute) && __has_cpp_attribute(msvc::noinline)
#define SENTINEL_INTERNAL_NOINLINE [[msvc::noinline]]
#else
#define SENTINEL_INTERNAL_NOINLINE
#endif
#if defined(__has_cpp_attribute) && __has_cpp_attribute(gnu::pure)
#define SENTINEL_INTERNAL_PURE [[gnu::pure]]
#else
#define SENTINEL_INTERNAL_PURE
#endif

// SENTINEL_INTERNAL_INLINE_WHEN_OPTIMISED marks a function that optimised code inlines where the
// compiler would not; unoptimised code keeps it a call, since there inlining only joins the
// frames of every copy into one, and their stack with them.
#if defined(__OPTIMIZE__) && defined(__has_cpp_attribute) && __has_cpp_attribute(gnu::always_inline)
#define SENTINEL_INTERNAL_INLINE_WHEN_OPTIMISED [[gnu::always_inline]]
#else
#define SENTINEL_INTERNAL_INLINE_WHEN_OPTIMISED
#endif

// SENTINEL_RAW_MEMORY_BEGIN and SENTINEL_RAW_MEMORY_END enclose code that indexes memory whose
// bounds it keeps itself (an allocation just sized, a table and its count, a span of a list's
// pointer and size), which clang's -Wunsafe-buffer-usage, part of -Weverything, would have carry
// bounds that it has no type for.
#if defined(__clang__)
#define SENTINEL_RAW_MEMORY_BEGIN                                       \
  _Pragma("clang diagnostic push")                                      \
      _Pragma("clang diagnostic ignored \"-Wunknown-warning-option\"")  \
          _Pragma("clang diagnostic ignored \"-Wunsafe-buffer-usage\"") \
              _Pragma("clang diagnostic ignored \"-Wunsafe-buffer-usage-in-container\"")
#define SENTINEL_RAW_MEMORY_END _Pragma("clang diagnostic pop")
#else
#define SENTINEL_RAW_MEMORY_BEGIN
#define SENTINEL_RAW_MEMORY_END
#endif

// SENTINEL_CHECKED is 1 where the code of a translation unit reports failures that are dropped
// without being looked at (see "Checked builds" in owned_errors.h): by default where NDEBUG is
// not defined, as assertions are. A program may define it either way for each translation unit;
// the library's own sources are built without it, and serve both. Checking needs the compiler to
// align the functions that destroy owned errors, which GCC and clang do; elsewhere it is off.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): tested by the preprocessor
#if defined(__GNUC__) || defined(__clang__)
#define SENTINEL_INTERNAL_CAN_CHECK 1
#define SENTINEL_INTERNAL_DESTROYER __attribute__((aligned(4)))
#else
#define SENTINEL_INTERNAL_CAN_CHECK 0
#define SENTINEL_INTERNAL_DESTROYER
#endif
#if !defined(SENTINEL_CHECKED)
#if defined(NDEBUG)
#define SENTINEL_CHECKED 0
#else
#define SENTINEL_CHECKED 1
#endif
#endif
#if !SENTINEL_INTERNAL_CAN_CHECK || defined(SENTINEL_INTERNAL_LIBRARY_SOURCE)
#undef SENTINEL_CHECKED
#define SENTINEL_CHECKED 0
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)

// The calls whose code differs between checked and unchecked translation units are declared in
// an inline namespace of the checked ones' own, sentinel::v1::checked, so that the two are
// different functions to the linker and never replace one another; code spells them
// sentinel::Wrap as always. Unchecked translation units declare them in sentinel::v1 itself.
#if SENTINEL_CHECKED
#define SENTINEL_INTERNAL_CHECKED_BEGIN inline namespace checked {
#define SENTINEL_INTERNAL_CHECKED_END }
#else
#define SENTINEL_INTERNAL_CHECKED_BEGIN
#define SENTINEL_INTERNAL_CHECKED_END
#endif

// The calls that the library defines out of line and that make errors: its own functions in
// unchecked code, and in checked code inline functions that mark what they make.
#if SENTINEL_CHECKED
#define SENTINEL_INTERNAL_MAKER inline
#else
#define SENTINEL_INTERNAL_MAKER SENTINEL_API
#endif

// SENTINEL_INTERNAL_LIKELY(condition) is the condition, said to be true most often, where the
// compiler lets code say so within an expression.
#if defined(__GNUC__) || defined(__clang__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a builtin's where there is one
#define SENTINEL_INTERNAL_LIKELY(condition) __builtin_expect(static_cast<bool>(condition), 1)
#else
#define SENTINEL_INTERNAL_LIKELY(condition) (condition)
#endif

// SENTINEL_INTERNAL_ALWAYS_INLINE marks the functions whose code differs between checked and
// unchecked translation units and that cannot be declared in a namespace of their own (a
// constructor of Error), so that no translation unit's copy is ever called by another's, the
// few steps of a failure's way up that must cost no call (Fail(), the macros' return), and the
// steps of matching that are cheaper than a call (Matches(), Equals()).
#if defined(__GNUC__) || defined(__clang__)
#define SENTINEL_INTERNAL_ALWAYS_INLINE [[gnu::always_inline]]
#else
#define SENTINEL_INTERNAL_ALWAYS_INLINE
#endif

#endif  // SENTINEL_INTERNAL_CONFIG_H_
