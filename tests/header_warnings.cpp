// Every part of the headers at work on values the compiler cannot see through, so that its
// optimisers and sanitizers look at all of it. Compiled, not run, by header_warnings.cmake,
// which expects no warning at any optimisation level.

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>
#if defined(__has_include) && __has_include(<expected>)
#include <expected>
#endif

#include "sentinel/encoding.h"
#include "sentinel/error_data.h"
#include "sentinel/handle.h"
#include "sentinel/owned_errors.h"
#include "sentinel/sentinel_errors.h"
#include "sentinel/system_errors.h"
#include "sentinel/telemetry.h"
#include "sentinel/visit.h"
#include "test_kinds.h"
// The adapters, where their libraries are. Not fmt 9 under GCC: at -O3, GCC 12 warns of a write
// in fmt 9's own parsing of a string's options, for every formatter that reads them, a user's
// own too (the adapters' tests build it at the project's level of optimisation).
#if defined(__has_include) && __has_include(<fmt/format.h>) && __has_include(<nlohmann/json.hpp>)
#include <fmt/core.h>
#if defined(__clang__) || !defined(__GNUC__) || FMT_VERSION >= 100000
#include "sentinel/fmt.h"
#include "sentinel/json.h"
#define HEADER_WARNINGS_ADAPTERS 1  // NOLINT(cppcoreguidelines-macro-usage): tested by #if
#endif
#endif

namespace header_warnings {

// Each puts a part of the headers to work on values that the compiler cannot see.
int Use(sentinel::ErrorRef err, sentinel::ErrorRef target, std::string_view text, int code,
        std::size_t count);
sentinel::Error Owned(std::string_view text, int code, bool constant);
std::size_t Decided(sentinel::ErrorRef err, int number, std::string_view text);
std::string Printed(const sentinel::Error& err, sentinel::ErrorRef ref);
std::string Traced(const sentinel::Error& err, sentinel::ErrorRef ref);
sentinel::Error Propagated(std::string_view text, int code, bool fail);
int Handled(const sentinel::Error& err, sentinel::ErrorRef ref, std::string_view path, bool fail);
std::size_t Logged(const sentinel::Error& err, sentinel::ErrorRef ref, int number);
std::size_t Sent(const sentinel::Error& err, sentinel::ErrorRef ref, std::string_view bytes);

// A value and a kind sent by codecs of their own.
struct Sequence {
  std::size_t value = 0;
};
class Numbered final : public sentinel::ErrorKind<Numbered> {
 public:
  explicit Numbered(std::size_t number) noexcept : number_(number) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "numbered"; }
  [[nodiscard]] std::size_t Number() const noexcept { return number_; }

 private:
  std::size_t number_;
};

}  // namespace header_warnings

// Each sent as as many bytes as its number.
template <>
struct sentinel::Codec<header_warnings::Sequence> {
  static void Encode(std::string& out, const header_warnings::Sequence& sequence) {
    out.append(sequence.value, 's');
  }
  static std::optional<header_warnings::Sequence> Decode(std::string_view bytes) {
    return header_warnings::Sequence{bytes.size()};
  }
};
template <>
struct sentinel::Codec<header_warnings::Numbered> {
  static void Encode(std::string& out, const header_warnings::Numbered& numbered) {
    out.append(numbered.Number(), 'n');
  }
  static std::optional<header_warnings::Numbered> Decode(std::string_view bytes) {
    return header_warnings::Numbered(bytes.size());
  }
};

namespace header_warnings {

using test_kinds::Coded;

// An error with a list of causes and an Is() of its own, which Use() makes in numbers. It borrows
// the list: the span copies no handles.
class Wrapping final : public sentinel::ErrorKind<Wrapping> {
 public:
  explicit Wrapping(std::span<const sentinel::ErrorRef> wrapped) noexcept : wrapped_(wrapped) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "wrapping"; }
  // Yes to ErrTest by the target's own comparison, although the text here is "wrapping", so a
  // match can come from Is() alone.
  [[nodiscard]] bool Is(const sentinel::ErrorValue& target) const noexcept override {
    return target.Equals(sentinel::ErrTest);
  }
  [[nodiscard]] std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return wrapped_;
  }

 private:
  std::span<const sentinel::ErrorRef> wrapped_;
};

// Adds each answer to the sum that is returned, so that the compiler cannot drop a call as having
// no effect.
int Use(sentinel::ErrorRef err, sentinel::ErrorRef target, std::string_view text, int code,
        std::size_t count) {
  // Writable and longer than its text: 6 characters, then 10 zeros.
  char buffer[16] = "buffer";  // NOLINT(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  const sentinel::SentinelError from_buffer{buffer};
  // A literal with a zero inside: four characters with the one that ends it, of which a search for
  // the first zero would count only one.
  const sentinel::SentinelError from_literal{"a\0b"};
  const sentinel::SentinelError from_text{text};
  Coded coded{code};
  // Copy construction, then copy assignment on the next line, which is why `coded` is not const.
  const Coded copy = coded;
  coded = copy;

  // The fourth handle is empty, so each call in the loop over this list is also compiled for an
  // error that is not there.
  std::vector<sentinel::ErrorRef> list{err, from_text, coded, {}, target};
  std::vector<Wrapping> chain;
  chain.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    chain.emplace_back(list);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    list.emplace_back(chain[i]);
  }

  int found = 0;
  for (const sentinel::ErrorRef examined : list) {
    found += sentinel::Matches(examined, target) ? 1 : 0;
    found += sentinel::Matches(examined, sentinel::ErrId) ? 1 : 0;
    found += sentinel::Matches(from_literal, examined) ? 1 : 0;
    found += sentinel::Matches(from_buffer, examined) ? 1 : 0;
    // Null when no Coded is found, so the code is read only after the check.
    const auto* coded_found = sentinel::Find<Coded>(examined);
    found += coded_found != nullptr ? coded_found->Code() : 0;
    found += sentinel::Find<sentinel::SentinelError>(examined) != nullptr ? 1 : 0;
    // The handle is tested first, because an empty one has nothing to dereference.
    found += examined && examined->IsSameKindAs(copy) ? 1 : 0;
  }
  // With a count of 0 the chain is empty, and front() and back() would be undefined.
  if (!chain.empty()) {
    found += sentinel::Matches(chain.front(), target) ? 1 : 0;
    found += sentinel::Find<Coded>(chain.back()) != nullptr ? 1 : 0;
  }
  return found;
}

// Takes an Error through its life: from a constant or allocated, then copied, assigned, moved,
// wrapped and joined.
sentinel::Error Owned(std::string_view text, int code, bool constant) {
  sentinel::Error made = constant ? sentinel::Error{sentinel::ErrId}
                                  : sentinel::MakeError<sentinel::SentinelError>(text);
  const sentinel::Error coded = Coded{code};
  sentinel::Error copy = made;
  copy = coded;
  // From here `made` holds the Coded, whichever way it began, since `copy` was assigned `coded`
  // just before; the wrap below is therefore around a Coded.
  made = std::move(copy);
  const sentinel::Error wrapped = sentinel::Wrap(made, text);
  sentinel::Error joined = sentinel::Join({wrapped, coded, sentinel::Error{}});
  const auto* found = sentinel::Find<Coded>(joined);
  // The order matters: `found` may be null and is read only after the check.
  if (found != nullptr && found->Code() == code && sentinel::Matches(wrapped, sentinel::ErrId)) {
    return joined;
  }
  // An empty Error has no value to ask for its text, so `text` stands in for it.
  return sentinel::Wrap(coded, joined ? joined->Error() : text);
}

// A constant at namespace scope, so that it can be a template argument of Declared as well as a
// target in Decided().
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};

// Passes its two targets to the base as template arguments and has no Is(), so it contains no
// matching code of its own, where Wrapping does.
class Declared final : public sentinel::ErrorKind<Declared, sentinel::ErrId, kNoSuchFile> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "declared"; }
};

std::size_t Decided(sentinel::ErrorRef err, int number, std::string_view text) {
  const sentinel::Error from_errno = sentinel::FromErrno(number);
  const sentinel::Error described = sentinel::Describe(from_errno, text);
  const sentinel::Error declared = Declared{};
  // The caller's own error and an empty handle are among the targets, besides a condition and a
  // sentinel.
  const std::array<sentinel::ErrorRef, 4> targets{kNoSuchFile, sentinel::ErrTest, err,
                                                  sentinel::ErrorRef{}};
  // The 9 stands for no match and lies outside the array's indices, 0 to 3. Three misses would add
  // up to 27 before the last line adds its 0 or 1.
  std::size_t decided = sentinel::FirstMatch(err, targets).value_or(9);
  decided += sentinel::FirstMatch(described, targets).value_or(9);
  decided += sentinel::FirstMatch(declared, targets).value_or(9);
  decided += sentinel::Matches(declared, sentinel::ErrId) ? 1U : 0U;
  return decided;
}

// Every error prints as its text: an Error, an ErrorRef, a constant and the value of an Error.
std::string Printed(const sentinel::Error& err, sentinel::ErrorRef ref) {
  std::ostringstream out;
  out << err << ref << sentinel::ErrId;
  // Only the dereference needs a value; the handles above are printed whether or not they are
  // empty.
  if (err) {
    out << *err;
  }
#if defined(__cpp_lib_format)
  // The width and alignment are those of ordinary strings: a text shorter than 12 is padded on the
  // left. The `v` on the next line is no standard string format, so the library's formatter must
  // parse it.
  out << std::format("{} {} {:>12}", err, ref, sentinel::ErrTest);
  out << std::format("{:v} {:v} {:v}", err, ref, sentinel::ErrTest);
#endif
  return out.str();
}

// The verbose form, and where errors were made.
std::string Traced(const sentinel::Error& err, sentinel::ErrorRef ref) {
  std::ostringstream out;
  out << sentinel::Verbose(err) << sentinel::Verbose(ref) << sentinel::Verbose(sentinel::ErrId);
  // A null pointer means that no place is known, so either error may add nothing.
  for (const sentinel::SourceLocation* where : {sentinel::SourceOf(err), sentinel::SourceOf(ref)}) {
    if (where != nullptr) {
      out << where->FileName() << ':' << where->Line() << ':' << where->Column() << ' '
          << where->FunctionName();
    }
  }
  // The Error that Attach() returns is a temporary; it lives until the whole return expression is
  // evaluated, so Verbose() can still read it.
  return out.str() + sentinel::Verbose(sentinel::Attach(err, 1.5)).Text();
}

// Fail(), the propagation macros, Attach() and Find<T>(), and the exception bridge.
namespace {

// An empty Error means success. On failure the text is attached as a std::string, a copy that does
// not depend on the caller's storage.
sentinel::Error Step(std::string_view text, bool fail) {
  if (fail) {
    return sentinel::Fail(sentinel::Attach(sentinel::Error{sentinel::ErrId}, std::string(text)));
  }
  return {};
}

#if defined(__cpp_lib_expected)
std::expected<std::string, sentinel::Error> Named(std::string_view text, bool fail) {
  // Here the macro returns from a function whose result is a std::expected; in Propagated() the
  // same macro returns a plain Error.
  SENTINEL_RETURN_IF_ERROR(Step(text, fail), "naming");
  return std::string(text);
}

std::expected<int, sentinel::Error> Counted(std::string_view text, bool fail) {
  // The macro declares `name` in this function's scope, since the sum below uses it; the second
  // use assigns to a variable that already exists.
  SENTINEL_ASSIGN_OR_RETURN(const std::string name, Named(text, fail));
  std::string again;
  // Given the opposite of `fail`, so one of the two calls fails either way: with true the first,
  // with false this one, with its context added.
  SENTINEL_ASSIGN_OR_RETURN(again, Named(text, !fail), "again");
  return static_cast<int>(name.size() + again.size());
}
#endif

}  // namespace

sentinel::Error Propagated(std::string_view text, int code, bool fail) {
  // One of these two steps fails whatever `fail` is: true stops at the first, false at the second.
  SENTINEL_RETURN_IF_ERROR(Step(text, fail));
  SENTINEL_RETURN_IF_ERROR(Step(text, !fail), "again");
#if defined(__cpp_lib_expected)
  // The operand is a std::expected here, not an Error, so the macro has to take both.
  SENTINEL_RETURN_IF_ERROR(Counted(text, fail), "counting");
#endif
  sentinel::Error with_code = sentinel::Attach(Step(text, true), code);
  // The pointer leads into `with_code`, which must stay alive while it is read. A code of 3
  // returns here; 0 or -1 goes on to the exceptions.
  if (const int* attached = sentinel::Find<int>(with_code); attached != nullptr && *attached > 0) {
    return with_code;
  }
#if defined(__cpp_exceptions)
  try {
    sentinel::ThrowIfError(with_code);
  } catch (...) {
    // Must be called inside the handler, the only place where the exception is the current one.
    return sentinel::FromCurrentException();
  }
#endif
  return sentinel::Fail(sentinel::Error{});
}

// Handle(), TryHandle(), a guard and a typed context.
namespace {

sentinel::Error Guarded(std::string_view path, bool fail) {
  SENTINEL_ON_FAILURE(sentinel::FileName{std::string(path)}, sentinel::Errno{EIO});
  SENTINEL_RETURN_IF_ERROR(Step(path, fail), sentinel::FileName{std::string(path)});
  {
    SENTINEL_ON_FAILURE(static_cast<int>(path.size()));
    SENTINEL_RETURN_IF_ERROR(Step(path, !fail), "inner");
  }
  return {};
}

}  // namespace

int Handled(const sentinel::Error& err, sentinel::ErrorRef ref, std::string_view path, bool fail) {
  int handled = sentinel::Handle(
      err,
      [](sentinel::Matching<sentinel::ErrId, kNoSuchFile>, const sentinel::Errno& number,
         const sentinel::FileName* file) {
        return number.value + (file != nullptr ? static_cast<int>(file->value.size()) : 0);
      },
      [](const Coded& coded, const sentinel::Error& whole) {
        return coded.Code() + static_cast<int>(whole->Error().size());
      },
      [](sentinel::ErrorRef any) { return any ? 1 : 0; });
  sentinel::Handle(ref, [&handled](const int& value) { handled += value; });
  handled += sentinel::TryHandle(
      [&] { return Guarded(path, fail); },
      [](const sentinel::ExceptionType& type) { return static_cast<int>(type.value.size()); },
      [] { return 3; });
  return handled;
}

// The walk, the JSON and telemetry forms, stack traces, and the adapters where their libraries
// are.
std::size_t Logged(const sentinel::Error& err, sentinel::ErrorRef ref, int number) {
  std::size_t logged = 0;
  const bool was_on = sentinel::CaptureStackTraces(number > 0);
  const sentinel::Error attached = sentinel::Attach(
      sentinel::Attach(sentinel::Wrap(err, "logged"), sentinel::FileName{"/x"}), number);
  sentinel::Visit(attached, [&logged](const sentinel::VisitedError& e) {
    logged += e.kind.size() + e.text.size() + e.stack_trace.size() + e.depth + e.index;
    for (const sentinel::Field& field : e.fields) {
      logged += field.name.size() + field.text.size() + field.json.size();
    }
  });
  sentinel::Visit(ref, [&logged](const sentinel::VisitedError& e) { logged += e.parent; });
  logged += sentinel::JsonText(attached).size() + sentinel::JsonText(ref, false).size();
  logged += sentinel::ExceptionAttributes(attached).size() + sentinel::StackTraceText(err).size();
  std::string line;
  sentinel::AppendJsonString(line, sentinel::ValidUtf8(err ? err->Error() : ""));
  logged += line.size();
#if defined(HEADER_WARNINGS_ADAPTERS)
  logged += fmt::format("{} {:v} {:>8}", attached, ref, sentinel::ErrId).size();
  logged += nlohmann::json(attached).dump().size() + nlohmann::ordered_json(ref).size();
#endif
  sentinel::CaptureStackTraces(was_on);
  return logged;
}

std::size_t Sent(const sentinel::Error& err, sentinel::ErrorRef ref, std::string_view bytes) {
  std::size_t sent = sentinel::RegisterTargets({sentinel::ErrId, sentinel::ErrTest}) ? 1U : 0U;
  sent += sentinel::RegisterKind<Numbered>("header_warnings.Numbered") ? 1U : 0U;
  sent += sentinel::RegisterValue<Sequence>("header_warnings.Sequence") ? 1U : 0U;
  const std::string encoded =
      sentinel::Encode(sentinel::Attach(sentinel::Error(Numbered(bytes.size())), Sequence{7})) +
      sentinel::Encode(err) + sentinel::Encode(ref);
  const sentinel::Error decoded = sentinel::Decode(bytes.empty() ? encoded : bytes);
  if (const auto* remote = sentinel::Find<sentinel::RemoteError>(decoded)) {
    sent += remote->KindName().size() + remote->Matched().size() + remote->Wrapped().size();
  }
  if (const auto* where = sentinel::Find<sentinel::RemoteLocation>(decoded)) {
    sent += where->line + where->file.size();
  }
  if (const auto* field = sentinel::Find<sentinel::RemoteField>(decoded)) {
    sent += field->name.size() + field->text.size();
  }
  if (const auto* numbered = sentinel::Find<Numbered>(decoded)) {
    sent += numbered->Number();
  }
  return sent + (sentinel::Matches(decoded, sentinel::kMalformedEncoding) ? 1U : 0U);
}

}  // namespace header_warnings
