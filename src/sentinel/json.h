// sentinel/json.h: errors as nlohmann/json values, for programs that log JSON or send it.
//
//   nlohmann::json j = err;                 // {"errors":[...],"text":"..."}
//   nlohmann::ordered_json o = err;         // the same, with "text" first, as JsonText() writes
//   std::cout << nlohmann::json(err).dump() << '\n';   // one JSON line per logged error
//
// for sentinel::Error, sentinel::ErrorRef and a value of any error kind: the object that
// JsonText() (in visit.h) describes, with the text, and the list of the errors it reaches, each
// with its kind, own text, location, fields, stack trace and the indices of the errors it wraps,
// built from Visit(). Every string in it is valid UTF-8 (see ValidUtf8()), so dump() does not
// throw whatever the errors hold. Where a field's JsonForm writes what is not one JSON value,
// that field is its printed text. JsonText() writes the same line without nlohmann/json, and
// faster than building the value and dumping it.
//
// An attached value is written as JSON where its type has a JsonForm; for a type that
// nlohmann/json converts already (it has a to_json, or an adl_serializer), JsonByNlohmann<T> is
// that form, declared in the header that declares T, where every attachment of a T sees it:
//
//   struct UserId { int value; };
//   NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(UserId, value)
//   template <> struct sentinel::JsonForm<UserId> : sentinel::JsonByNlohmann<UserId> {};
//
// and others as their printed text. The SentinelErrors::json target (CMake) and the
// sentinel-errors-json module (pkg-config) give this header and nlohmann/json; nothing else of
// this library needs it.

#ifndef SENTINEL_ERRORS_JSON_H_
#define SENTINEL_ERRORS_JSON_H_

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "owned_errors.h"
#include "visit.h"

namespace sentinel {
inline namespace v1 {

// JsonByNlohmann<T>
//
// The JsonForm of a type that nlohmann/json converts: its nlohmann::json, dumped on one line with
// each byte that is not valid UTF-8 replaced.
template <class T>
struct JsonByNlohmann {
  static void Write(std::string& out, const T& value) {
    out += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
};

namespace internal {
// The JSON value that JsonText() describes, built from the walk: every text made valid UTF-8, and
// each field's JSON form parsed, or its text where the form is not one JSON value.
template <class Json>
Json LocationJson(const SourceLocation* where) {
  if (where == nullptr) {
    return nullptr;
  }
  Json location = Json::object();
  location["file"] = ValidUtf8(where->FileName());
  location["line"] = where->Line();
  location["function"] = ValidUtf8(where->FunctionName());
  return location;
}

template <class Json>
Json FieldsJson(std::span<const Field> fields) {
  Json object = Json::object();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string key(fields[i].name);
    std::size_t same_name = 1;
    for (std::size_t before = 0; before < i; ++before) {
      same_name += fields[before].name == fields[i].name ? 1U : 0U;
    }
    if (same_name > 1) {
      key += '_' + std::to_string(same_name);
    }
    Json value = fields[i].json.empty()
                     ? Json(nullptr)
                     : Json::parse(fields[i].json, nullptr, /*allow_exceptions=*/false);
    if (fields[i].json.empty() || value.is_discarded()) {
      value = ValidUtf8(fields[i].text);
    }
    object[ValidUtf8(key)] = std::move(value);
  }
  return object;
}

template <class Json>
Json FramesJson(std::string_view trace) {
  if (trace.empty()) {
    return nullptr;
  }
  Json frames = Json::array();
  for (std::size_t at = 0; at <= trace.size();) {
    const std::size_t end = std::min(trace.find('\n', at), trace.size());
    frames.push_back(ValidUtf8(trace.substr(at, end - at)));
    at = end + 1;
  }
  return frames;
}

template <class Json, class Err>
Json JsonOf(const Err& err) {
  Json json = Json::object();
  json["text"] = ValidUtf8(err ? err->Error() : kNoErrorText);
  Json& errors = json["errors"] = Json::array();
  Visit(err, [&errors](const VisitedError& e) {
    if (e.parent != VisitedError::kNoParent) {
      errors[e.parent]["wraps"].push_back(e.index);
    }
    if (e.reached_again) {
      return;
    }
    Json one = Json::object();
    one["kind"] = ValidUtf8(e.kind);
    one["text"] = ValidUtf8(e.text);
    one["location"] = LocationJson<Json>(e.location);
    one["fields"] = FieldsJson<Json>(e.fields);
    one["stack_trace"] = FramesJson<Json>(e.stack_trace);
    one["wraps"] = Json::array();
    errors.push_back(std::move(one));
  });
  return json;
}
}  // namespace internal

// Found by nlohmann/json through the error's namespace, for `nlohmann::json j = err;`.
template <std::same_as<Error> Owned>  // an Error itself, not what converts to one
void to_json(nlohmann::json& json, const Owned& err) {
  json = internal::JsonOf<nlohmann::json>(err);
}
inline void to_json(nlohmann::json& json, ErrorRef err) {
  json = internal::JsonOf<nlohmann::json>(err);
}
template <std::same_as<Error> Owned>
void to_json(nlohmann::ordered_json& json, const Owned& err) {
  json = internal::JsonOf<nlohmann::ordered_json>(err);
}
inline void to_json(nlohmann::ordered_json& json, ErrorRef err) {
  json = internal::JsonOf<nlohmann::ordered_json>(err);
}

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_JSON_H_
