// How the build lays out stack frames, for the tests that bound how much stack a call takes.

#ifndef SENTINEL_MATCH_TESTS_STACK_FRAMES_H_
#define SENTINEL_MATCH_TESTS_STACK_FRAMES_H_

namespace stack_frames {

// Whether frames are laid out as the build builds them: the sanitizers move locals off the stack,
// or make frames larger (a large local gets redzones).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAsBuilt = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAsBuilt = false;
#else
inline constexpr bool kAsBuilt = true;
#endif
#else
inline constexpr bool kAsBuilt = true;
#endif

// Whether the code is optimised: unoptimised code may keep copies of a value on the way that
// optimised code does not (clang's does).
#if defined(__OPTIMIZE__)
inline constexpr bool kOptimised = true;
#else
inline constexpr bool kOptimised = false;
#endif

}  // namespace stack_frames

#endif  // SENTINEL_MATCH_TESTS_STACK_FRAMES_H_
