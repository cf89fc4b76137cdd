// Bytes of code that come first in the matching benchmark, when its build asks for them
// (SENTINEL_LAYOUT_SHIFT), so that every function after them lies that many bytes further on:
// bench/layouts.sh measures single matches in builds whose code is shifted so.

#ifndef SENTINEL_LAYOUT_SHIFT
#define SENTINEL_LAYOUT_SHIFT 0
#endif

// NOLINTBEGIN(cppcoreguidelines-macro-usage): a number made text for the assembler
#define SENTINEL_STRINGIZE_(x) #x
#define SENTINEL_STRINGIZE(x) SENTINEL_STRINGIZE_(x)
// NOLINTEND(cppcoreguidelines-macro-usage)

// NOLINTNEXTLINE(hicpp-no-assembler): the only way to place bytes of code
asm(".text\n.skip " SENTINEL_STRINGIZE(SENTINEL_LAYOUT_SHIFT) ", 0x90\n");
