// sentinel/visit.h: the errors that an error reaches, one at a time, for a program's own log
// format.
//
//   Visit(err, visitor)   calls `visitor` with each error that `err` reaches, nearest first,
//                         each once: its kind, its own text, its fields, where it was made.
//   VisitedError, Field   what each call is given.
//
// The verbose form, the JSON form (<sentinel/json.h>), the telemetry attributes
// (<sentinel/telemetry.h>) and the fmt formatter (<sentinel/fmt.h>) are written from this walk; a
// program writes its own from it too. Writing `key=value` pairs, one line per error:
//
//   sentinel::Visit(err, [&](const sentinel::VisitedError& e) {
//     std::string line = "error=";
//     line.append(std::to_string(e.index));
//     if (e.reached_again) {
//       log(line.append(" same=true"));  // given before, under the same index
//       return;
//     }
//     line.append(" kind=").append(e.kind).append(" text=");
//     sentinel::AppendJsonString(line, e.text);
//     for (const sentinel::Field& field : e.fields) {
//       line.append(" ").append(field.name).append("=");
//       sentinel::AppendJsonString(line, field.text);
//     }
//     log(line);
//   });
//
//   error=0 kind=sentinel::Describe text="user 7" user_id="7"
//   error=1 kind=sentinel::SentinelError text="not found"
//
// The texts are as the errors hold them: the visitor escapes them as its format needs, since they
// may hold outside input (AppendJsonString() quotes and escapes a text on one line).

#ifndef SENTINEL_ERRORS_VISIT_H_
#define SENTINEL_ERRORS_VISIT_H_

#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "owned_errors.h"

namespace sentinel {
inline namespace v1 {

// Field
//
// A value attached to an error (see Attach()): its field name (see FieldName<T>), its printed
// form (see Printer<T>), and its JSON form (see JsonForm<T>), or an empty one where it has none.
// A value that can be printed no way has an empty text; one whose printing throws, a text that
// says so: `<unprintable: ...>`.
struct Field {
  std::string_view name;
  std::string_view text;
  std::string_view json;
};

// VisitedError
//
// One error as Visit() gives it. `index` numbers the errors in the order they are first reached,
// from 0 for `err` itself; `parent` is the index of the error that wraps this one on the path
// that reached it, or kNoParent for `err`; `depth` is how many errors lie above it on that path.
// Where `reached_again` is true, the error was given before under the same index (a Join that
// shares one, or a kind of the user's that wraps one twice), and nothing else is given.
//
// Otherwise: `kind` is the name of its kind (`sentinel::Wrap`, `sentinel::Describe`,
// `sentinel::Join`, `sentinel::SentinelError`, `sentinel::CodeError`, or the user's kind's type
// name), `text` its own part of the text (a Wrap's context, a Describe's text, nothing of a Join,
// the whole text of any other kind), `fields` the values attached to it, nearest first, and
// `location` where it was made, or null where that is not known (a constant). Attachments are
// not errors of their own here: each adds a field to the error it is attached to, and where that
// error records no location, the innermost attachment's is given. `stack_trace` is the stack
// trace that it was made with (see CaptureStackTraces()), symbolized as StackTraceText() writes
// it, or the innermost attachment's where it has none; empty where neither has one. The views are
// valid during the call alone.
struct VisitedError {
  static constexpr std::size_t kNoParent = std::numeric_limits<std::size_t>::max();

  std::size_t index = 0;
  std::size_t parent = kNoParent;
  std::size_t depth = 0;
  bool reached_again = false;
  std::string_view kind;
  std::string_view text;
  std::span<const Field> fields;
  const SourceLocation* location = nullptr;
  std::string_view stack_trace;
};

namespace internal {
using VisitCall = void (*)(void* visitor, const VisitedError& error);
// The walk, out of line: `top` and the Error that keeps it where that is known.
SENTINEL_API void VisitErrors(ErrorRef top, const Error* kept, VisitCall call, void* visitor);

template <class Visitor>
void CallVisitor(void* visitor, const VisitedError& error) {
  std::invoke(*static_cast<std::remove_reference_t<Visitor>*>(visitor), error);
}
template <class Visitor>
void* Erased(Visitor& visitor) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): given back to CallVisitor as it was
  return const_cast<std::remove_cv_t<Visitor>*>(std::addressof(visitor));
}
}  // namespace internal

// Visit()
//
// Calls `visitor` with a `const VisitedError&` for each error that `err` reaches: first `err`,
// then what it wraps, the first of its list and all that it reaches before the second, each
// error once, as the verbose form lists them. The walk keeps a stack of its own, not the
// thread's, so an error of any depth is visited; it allocates. An empty `err` calls nothing. An
// exception that the visitor throws ends the walk and goes on to the caller.
template <class Visitor>
requires std::invocable<Visitor&, const VisitedError&>
void Visit(ErrorRef err, Visitor&& visitor) {
  internal::VisitErrors(err, nullptr, &internal::CallVisitor<Visitor>, internal::Erased(visitor));
}
// An Error knows where the values it owns were made, which an ErrorRef does not.
template <class Visitor>
requires std::invocable<Visitor&, const VisitedError&>
void Visit(const Error& err, Visitor&& visitor) {
  internal::VisitErrors(err, &err, &internal::CallVisitor<Visitor>, internal::Erased(visitor));
}

// JsonText()
//
// The error as one line of JSON, for a log collector: an object with the error's text and the
// list of the errors it reaches, in Visit()'s order, each with its kind, its own text, where it
// was made (or null), its fields, its stack trace as a list of frames (or null; see
// CaptureStackTraces()) and the indices in the list of the errors it wraps:
//
//   {"text":"loading profile: no user 7","errors":[
//     {"kind":"sentinel::Wrap","text":"loading profile","location":{"file":"src/profile.cpp",
//      "line":31,"function":"sentinel::Error
//      LoadProfile(int)"},"fields":{},"stack_trace":null,"wraps":[1]},
//     {"kind":"sentinel::Describe","text":"no user 7","location":{...},
//      "fields":{"user_id":7,"file":"/etc/profiles"},"stack_trace":null,"wraps":[2]},
//     {"kind":"sentinel::SentinelError","text":"not found","location":null,"fields":{},
//      "stack_trace":null,"wraps":[]}]}
//
// (here on several lines; the text has no line feed). A field is written in its JSON form where
// it has one (see JsonForm<T>) and as its printed text otherwise; where two fields of an error
// share a name, the later ones are named `name_2`, `name_3`, and so on. An error shared by
// several others is listed once, and each of them gives its index. Every text is escaped as
// AppendJsonString() does, so the line is valid JSON and valid UTF-8 whatever the errors hold,
// except where a JsonForm specialisation appends what is not one JSON value: with
// `json_forms` false, every field is written as its printed text instead. An empty error gives
// `{"text":"<no error>","errors":[]}`. <sentinel/json.h> gives the same as a nlohmann::json.
[[nodiscard]] SENTINEL_API std::string JsonText(const Error& err, bool json_forms = true);
[[nodiscard]] SENTINEL_API std::string JsonText(ErrorRef err, bool json_forms = true);

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_VISIT_H_
