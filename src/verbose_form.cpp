// The verbose form of an error: every error it reaches, one per line, as Verbose documents.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/error_parts.h"
#include "library/library_kinds.h"
#include "library/stack_traces.h"
#include "sentinel/owned_errors.h"

namespace sentinel {
inline namespace v1 {

namespace {

// Deeper errors are indented as these many levels are: a chain of a million wraps stays a million
// lines, not a million squared characters.
constexpr std::size_t kMostIndentedLevels = 32;

constexpr std::string_view kHexDigits = "0123456789abcdef";

void AppendByteEscaped(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte / 16];
  out += kHexDigits[byte % 16];
}

// Whether a code point would end, split or reorder a line where a terminal or a viewer shows it:
// the C1 controls (U+0080 to U+009F, NEL and the 8-bit CSI among them), the line and paragraph
// separators, and the marks and controls of bidirectional text.
bool MovesTheLine(char32_t code_point) {
  return (code_point >= 0x80 && code_point <= 0x9f) || code_point == 0x061c ||
         code_point == 0x200e || code_point == 0x200f || code_point == 0x2028 ||
         code_point == 0x2029 || (code_point >= 0x202a && code_point <= 0x202e) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

// A character of ASCII, escaped where it is a backslash, `quote` (where that is not NUL) or a C0
// control or DEL: \n, \r, \t or \xNN.
void AppendAsciiEscaped(std::string& out, char c, char quote) {
  if (c == quote && quote != '\0') {
    out += '\\';
    out += c;
    return;
  }
  switch (c) {
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (const auto byte = static_cast<unsigned char>(c); byte < 0x20 || byte == 0x7f) {
    AppendByteEscaped(out, byte);
  } else {
    out += c;
  }
}

// `text` with backslashes and every control escaped, and `quote` too where it is not NUL, so that
// a text of several lines, or a value of outside input, stays on its line and in its order: the
// ASCII as AppendAsciiEscaped() writes it, the code points MovesTheLine() names as \uNNNN, and
// each byte that is not part of valid UTF-8 as \xNN.
void AppendEscaped(std::string& out, std::string_view text, char quote) {
  // Whether a byte is printable ASCII that is written as it is.
  const auto stands_for_itself = [quote](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '\\' && (c != quote || quote == '\0');
  };
  for (std::size_t at = 0; at < text.size();) {
    // Most of a text stands for itself, and is appended a run at a time.
    std::size_t run_end = at;
    while (run_end < text.size() && stands_for_itself(text[run_end])) {
      ++run_end;
    }
    if (run_end > at) {
      out.append(text.substr(at, run_end - at));
      at = run_end;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      AppendAsciiEscaped(out, text[at], quote);
      ++at;
      continue;
    }
    const internal::Decoded decoded = internal::DecodeUtf8(text, at);
    if (decoded.length == 0) {
      AppendByteEscaped(out, byte);
      ++at;
    } else if (MovesTheLine(decoded.code_point)) {
      out += "\\u";
      for (unsigned shift = 16; shift > 0;) {
        shift -= 4;
        out += kHexDigits[(decoded.code_point >> shift) & 0xfU];
      }
      at += decoded.length;
    } else {
      out.append(text.substr(at, decoded.length));
      at += decoded.length;
    }
  }
}

// `text` in double quotes, escaped.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  AppendEscaped(out, text, '"');
  out += '"';
}

// An error to be printed: what it is, the Error that keeps it where that is known, and how many
// wraps lead to it on the path that reached it.
struct Reached {
  const ErrorValue* err;
  const Error* kept;
  std::size_t depth;
};

// How often the walk arrives at an error, and, once it is printed, its number or 0.
struct Arrivals {
  std::size_t count = 0;
  std::size_t number = 0;
  bool printed = false;
};

// Pushes what `err` wraps, so that the first of its list is popped first.
void PushWrapped(std::vector<Reached>& to_visit, const Reached& from) {
  const std::span<const ErrorRef> wrapped = from.err->Wrapped();
  for (std::size_t i = wrapped.size(); i-- > 0;) {
    if (wrapped[i]) {
      to_visit.push_back({&*wrapped[i], internal::KeptAt(*from.err, i), from.depth + 1});
    }
  }
}

// An attached value, printed and escaped.
void AppendValue(std::string& out, const internal::OwnedKindHooks& hooks, const ErrorValue& err) {
  AppendEscaped(out, internal::PrintedValue(hooks, err), '\0');
}

// The stack trace that the error was made with, where it has one, a frame a line, each indented
// by two levels more than the error's line.
void AppendStackTrace(std::string& out, const Reached& at) {
  const internal::StackTraceRecord* const record = internal::StackTraceRecordOf(*at.err, at.kept);
  if (record == nullptr) {
    return;
  }
  const std::string trace = internal::Symbolized(*record);
  const std::string_view frames = trace;
  for (std::size_t begin = 0; begin < frames.size();) {
    const std::size_t end = std::min(frames.find('\n', begin), frames.size());
    out += '\n';
    out.append(2 * (std::min(at.depth, kMostIndentedLevels) + 2), ' ');
    AppendEscaped(out, frames.substr(begin, end - begin), '\0');
    begin = end + 1;
  }
}

void AppendLine(std::string& out, const Reached& at, const Arrivals& arrivals) {
  out.append(2 * std::min(at.depth, kMostIndentedLevels), ' ');
  if (arrivals.count > 1) {
    out += '[';
    internal::AppendDecimal(out, arrivals.number);
    out += "] ";
  }
  const ErrorValue& err = *at.err;
  const internal::LibraryKind library = internal::LibraryKindOf(err);
  internal::AppendKindName(out, err, library.which);
  const internal::OwnedKindHooks* const hooks = err.KindInfo().owned_hooks;
  if (library.which == internal::LibraryKind::kWrap ||
      library.which == internal::LibraryKind::kDescribe) {
    out += ' ';
    AppendQuoted(out, library.own);
  } else if (library.which == internal::LibraryKind::kNone && hooks == nullptr) {
    out += ' ';
    AppendQuoted(out, err.Error());
  }
  if (hooks != nullptr && hooks->write_value != nullptr) {
    out += " = ";
    AppendValue(out, *hooks, err);
  }
  const SourceLocation* const where =
      at.kept != nullptr ? SourceOf(*at.kept) : SourceOf(ErrorRef(err));
  if (where != nullptr) {
    out += " at ";
    out += where->FileName();
    out += ':';
    internal::AppendDecimal(out, where->Line());
  }
  AppendStackTrace(out, at);
  out += '\n';
}

// How many errors make the chain from `top`, where they make one: each wraps at most one, and
// none is reached twice; 0 where they do not. A loop, which only kinds of the user's can make, is
// found as Brent's method finds one.
std::size_t ChainLength(const ErrorValue& top) noexcept {
  const ErrorValue* at = &top;
  const ErrorValue* mark = at;
  std::size_t period = 1;
  std::size_t steps = 0;
  for (std::size_t length = 1;; ++length) {
    const std::span<const ErrorRef> wrapped = at->Wrapped();
    if (wrapped.size() > 1) {
      return 0;
    }
    if (wrapped.empty() || !wrapped.front()) {
      return length;
    }
    at = &*wrapped.front();
    if (at == mark) {
      return 0;
    }
    if (++steps == period) {
      mark = at;
      period *= 2;
      steps = 0;
    }
  }
}

// The error that the chain's error `at` wraps, and the Error that keeps it, or a null error at
// the chain's end.
Reached Below(const Reached& at) noexcept {
  const std::span<const ErrorRef> wrapped = at.err->Wrapped();
  if (wrapped.empty() || !wrapped.front()) {
    return {nullptr, nullptr, 0};
  }
  return {&*wrapped.front(), internal::KeptAt(*at.err, 0), at.depth + 1};
}

// The verbose form of a chain of `length` errors, as the walk below prints it, without counting
// arrivals, which are one each: with room reserved at once for lines of a context, a location and
// their kinds' names, as most are, up to a few dozen lines, past which the text grows as it goes.
std::string VerboseChain(const Reached& top, std::size_t length) {
  constexpr std::size_t kLineRoom = 128;
  constexpr std::size_t kMostLinesReserved = 64;
  std::string out;
  out.reserve(std::min(length, kMostLinesReserved) * kLineRoom);
  const Arrivals once{1, 0, true};
  for (Reached at = top; at.err != nullptr; at = Below(at)) {
    AppendLine(out, at, once);
  }
  out.pop_back();
  return out;
}

std::string VerboseText(ErrorRef top, const Error* kept) {
  if (!top) {
    return std::string(kNoErrorText);
  }
  if (const std::size_t length = ChainLength(*top); length > 0) {
    return VerboseChain({&*top, kept, 0}, length);
  }
  // First how often each error is arrived at, so that one arrived at more than once is numbered
  // where it is first printed; then the lines, each error after the one that wraps it. Both walk
  // with a stack of their own, never recursively.
  std::unordered_map<const ErrorValue*, Arrivals> arrivals;
  std::vector<Reached> to_visit{{&*top, kept, 0}};
  while (!to_visit.empty()) {
    const Reached at = to_visit.back();
    to_visit.pop_back();
    // emplace(), not [], which names std::piecewise_construct: a unique symbol at -O0 (see Join).
    if (++arrivals.emplace(at.err, Arrivals{}).first->second.count == 1) {
      PushWrapped(to_visit, at);
    }
  }
  std::string out;
  std::size_t numbered = 0;
  to_visit.push_back({&*top, kept, 0});
  while (!to_visit.empty()) {
    const Reached at = to_visit.back();
    to_visit.pop_back();
    Arrivals& seen = arrivals.emplace(at.err, Arrivals{}).first->second;  // found, as counted
    if (seen.printed) {
      out.append(2 * std::min(at.depth, kMostIndentedLevels), ' ');
      out += "see [";
      internal::AppendDecimal(out, seen.number);
      out += "]\n";
      continue;
    }
    seen.printed = true;
    if (seen.count > 1) {
      seen.number = ++numbered;
    }
    AppendLine(out, at, seen);
    PushWrapped(to_visit, at);
  }
  out.pop_back();  // the last line's line feed: lines are separated, as a Join's texts are
  return out;
}

}  // namespace

std::string Verbose::Text() const { return VerboseText(err_, owned_); }

std::ostream& operator<<(std::ostream& out, const Verbose& verbose) {
  const std::string text = verbose.Text();
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace v1
}  // namespace sentinel
