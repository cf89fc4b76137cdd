// sentinel/json.h: errors as nlohmann/json values, for programs that log JSON or send it.
//
//   nlohmann::json j = err;                 // {"errors":[...],"text":"..."}
//   nlohmann::ordered_json o = err;         // the same, with "text" first, as JsonText() writes
//   std::cout << nlohmann::json(err).dump() << '\n';   // one JSON line per logged error
//
// for sentinel::Error, sentinel::ErrorRef and a value of any error kind: the object that
// JsonText() (in visit.h) describes, with the text, and the list of the errors it reaches, each
// with its kind, own text, location, fields and the indices of the errors it wraps. Every string
// in it is valid UTF-8, so dump() does not throw whatever the errors hold.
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

#include <concepts>
#include <string>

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
// The JSON value of JsonText(err): a JsonForm that wrote what is not one JSON value is written
// as its printed text, as every field then is.
template <class Json, class Err>
Json JsonOf(const Err& err) {
  Json json = Json::parse(JsonText(err), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    json = Json::parse(JsonText(err, /*json_forms=*/false));
  }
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
