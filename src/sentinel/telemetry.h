// sentinel/telemetry.h: an error as the attributes that OpenTelemetry's semantic conventions give
// an exception, for a span's event or a log record.
//
//   exception.type      the kind of the error the failure began with: the first that the
//                       error reaches, in Visit()'s order, that is not a Wrap, a Describe or a
//                       Join (`sentinel::CodeError`, `app::NoSuchUser`); the error's own kind
//                       where all are
//   exception.message   the error's text
//   exception.stacktrace  the first stack trace in Visit()'s order, as StackTraceText() writes
//                       it, where one was captured (see CaptureStackTraces())
//   and one attribute per field (see FieldName<T>), under the field's name, as its printed text,
//   nearest first; where two fields share a name, the later ones are named `name_2`, ...
//
// With OpenTelemetry's C++ API, recorded on a span as its exception event:
//
//   std::vector<std::pair<std::string, opentelemetry::common::AttributeValue>> attributes;
//   for (const sentinel::Attribute& a : sentinel::ExceptionAttributes(err)) {
//     attributes.emplace_back(a.key, a.value);   // the strings outlive the call below
//   }
//   span->AddEvent("exception", attributes);
//   span->SetStatus(opentelemetry::trace::StatusCode::kError, std::string(err->Error()));
//
// (keep the ExceptionAttributes() result alive while the AttributeValues view its strings).
// Needs nothing beyond this library.

#ifndef SENTINEL_ERRORS_TELEMETRY_H_
#define SENTINEL_ERRORS_TELEMETRY_H_

#include <string>
#include <vector>

#include "owned_errors.h"

namespace sentinel {
inline namespace v1 {

// Attribute
//
// One attribute: its key and its value, as text.
struct Attribute {
  std::string key;
  std::string value;

  friend bool operator==(const Attribute& lhs, const Attribute& rhs) = default;
};

// ExceptionAttributes()
//
// The attributes of `err`, exception.type and exception.message first, then
// exception.stacktrace where there is one, then the fields; none for an empty error.
[[nodiscard]] SENTINEL_API std::vector<Attribute> ExceptionAttributes(const Error& err);
[[nodiscard]] SENTINEL_API std::vector<Attribute> ExceptionAttributes(ErrorRef err);

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_TELEMETRY_H_
