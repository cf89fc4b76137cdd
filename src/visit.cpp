// Visit(): the errors an error reaches, one at a time; and AppendJsonString(), which the JSON
// forms are written with.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/visit.h"

#include "sentinel/telemetry.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/error_parts.h"
#include "library/library_kinds.h"
#include "library/stack_traces.h"

namespace sentinel {
inline namespace v1 {

namespace {

// An error still to be visited: what it is, the Error that keeps it where that is known, and the
// path that reached it.
struct Pending {
  const ErrorValue* err;
  const Error* kept;
  std::size_t parent;
  std::size_t depth;
};

// Writes an attachment's JSON form; where that throws, none, so that the field is written as its
// text. Only std::bad_alloc goes on to the caller, as from PrintedValue().
void WriteJson(std::string& json, const internal::AttachedValueHooks& hooks,
               const ErrorValue& attachment) {
#if defined(__cpp_exceptions)
  try {
    hooks.write_json(json, attachment);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    json.clear();
  }
#else
  hooks.write_json(json, attachment);
#endif
}

// What one error's fields are made of, kept for as long as the visitor's call.
class FieldTexts {
 public:
  void Clear() noexcept {
    fields_.clear();
    used_ = 0;
  }

  // Adds the field of `attachment`, whose hooks are `hooks`.
  void Add(const internal::OwnedKindHooks& hooks, const ErrorValue& attachment) {
    const internal::AttachedValueHooks* const value = internal::ValueHooksOf(hooks, attachment);
    std::string& text = Next();
    text = internal::PrintedValue(hooks, attachment);
    std::string& json = Next();
    json.clear();
    if (value != nullptr && value->write_json != nullptr) {
      WriteJson(json, *value, attachment);
    }
    // An older image's attachment gives no name: it is named as a value of no known type. A
    // field that came back from an encoding as its text has the name it was sent with.
    std::string_view name = value != nullptr ? value->field_name : std::string_view("value");
    if (internal::IsOfKind<internal::Attached<RemoteField>>(attachment)) {
      name = internal::As<internal::Attached<RemoteField>>(attachment).Value().name;
    }
    fields_.push_back({name, {}, {}});
    views_pending_ = true;
  }

  // The fields, whose texts no longer move once all are added.
  std::span<const Field> Fields() noexcept {
    if (views_pending_) {
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i].text = texts_[2 * i];
        fields_[i].json = texts_[2 * i + 1];
      }
      views_pending_ = false;
    }
    return fields_;
  }

 private:
  // A text of the list, reused from one error to the next, so that their buffers are too.
  std::string& Next() {
    if (used_ == texts_.size()) {
      texts_.emplace_back();
    }
    return texts_[used_++];
  }

  std::vector<Field> fields_;
  std::vector<std::string> texts_;
  std::size_t used_ = 0;
  bool views_pending_ = false;
};

}  // namespace

namespace internal {

void VisitErrors(ErrorRef top, const Error* kept, VisitCall call, void* visitor) {
  if (!top) {
    return;
  }
  // Each error is known by its address; the first reached takes the next index. A stack of the
  // walk's own holds what is still to be visited, the first of a list on top.
  std::unordered_map<const ErrorValue*, std::size_t> indices;
  std::vector<Pending> to_visit{{&*top, kept, VisitedError::kNoParent, 0}};
  FieldTexts fields;
  std::string kind;
  std::string trace;
  std::size_t next_index = 0;
  while (!to_visit.empty()) {
    const Pending at = to_visit.back();
    to_visit.pop_back();
    VisitedError visited;
    visited.parent = at.parent;
    visited.depth = at.depth;
    if (const auto [found, first] = indices.emplace(at.err, next_index); !first) {
      visited.index = found->second;
      visited.reached_again = true;
      call(visitor, visited);
      continue;
    }
    visited.index = next_index++;
    // The attachments over an error are fields of it: the walk goes down through them to the
    // error they are attached to, nearest first.
    const ErrorValue* err = at.err;
    const Error* err_kept = at.kept;
    const SourceLocation* attached_at = nullptr;
    fields.Clear();
    trace.clear();
    while (const OwnedKindHooks* const hooks = err->KindInfo().owned_hooks) {
      fields.Add(*hooks, *err);
      if (const SourceLocation* const where = hooks->where(*err)) {
        attached_at = where;
      }
      if (std::string attachment_trace = StackTraceTextOf(*err, err_kept);
          !attachment_trace.empty()) {
        trace = std::move(attachment_trace);
      }
      err_kept = hooks->kept(*err, 0);
      err = &*err->Wrapped().front();
    }
    const LibraryKind library = LibraryKindOf(*err);
    kind.clear();
    AppendKindName(kind, *err, library.which);
    visited.kind = kind;
    visited.text = library.which == LibraryKind::kNone ? err->Error() : library.own;
    visited.fields = fields.Fields();
    visited.location = err_kept != nullptr ? SourceOf(*err_kept) : SourceOf(ErrorRef(*err));
    if (visited.location == nullptr) {
      visited.location = attached_at;
    }
    if (std::string own_trace = StackTraceTextOf(*err, err_kept); !own_trace.empty()) {
      trace = std::move(own_trace);
    }
    visited.stack_trace = trace;
    call(visitor, visited);
    const std::span<const ErrorRef> wrapped = err->Wrapped();
    for (std::size_t i = wrapped.size(); i-- > 0;) {
      if (wrapped[i]) {
        to_visit.push_back({&*wrapped[i], KeptAt(*err, i), visited.index, at.depth + 1});
      }
    }
  }
}

}  // namespace internal

namespace {

// The errors of one JSON text, each written but for the indices of what it wraps, which are known
// once the errors after it are.
struct JsonErrors {
  bool json_forms = true;
  std::vector<std::string> written;
  std::vector<std::vector<std::size_t>> wraps;
};

void AppendJsonLocation(std::string& out, const SourceLocation* where) {
  if (where == nullptr) {
    out += "null";
    return;
  }
  out += R"({"file":)";
  AppendJsonString(out, where->FileName());
  out += R"(,"line":)";
  internal::AppendDecimal(out, where->Line());
  out += R"(,"function":)";
  AppendJsonString(out, where->FunctionName());
  out += '}';
}

// The keys that fields are given: a field's name, and for a later field of a name already given,
// the name and how many of that name there are so far, `name_2`.
class FieldKeys {
 public:
  std::string Next(std::string_view name) {
    std::string key(name);
    std::size_t given = 1;
    // Few names are given, each once mostly: a list is looked through. (A std::unordered_map of
    // strings would export the standard library's templates from the shared library.)
    if (const auto same = std::find_if(given_.begin(), given_.end(),
                                       [name](const auto& entry) { return entry.first == name; });
        same != given_.end()) {
      given = ++same->second;
    } else {
      given_.emplace_back(name, 1);
    }
    if (given > 1) {
      key += '_';
      internal::AppendDecimal(key, given);
    }
    return key;
  }

 private:
  // Each name given, as a field's name views it, static text, and how often it was given.
  std::vector<std::pair<std::string_view, std::size_t>> given_;
};

void AppendJsonFields(std::string& out, std::span<const Field> fields, bool json_forms) {
  FieldKeys keys;
  out += '{';
  for (const Field& field : fields) {
    if (&field != fields.data()) {
      out += ',';
    }
    AppendJsonString(out, keys.Next(field.name));
    out += ':';
    if (json_forms && !field.json.empty()) {
      out += field.json;
    } else {
      AppendJsonString(out, field.text);
    }
  }
  out += '}';
}

// A stack trace as a list of its frames, one a string, or null where there is none.
void AppendJsonFrames(std::string& out, std::string_view trace) {
  if (trace.empty()) {
    out += "null";
    return;
  }
  out += '[';
  for (std::size_t at = 0; at <= trace.size();) {
    const std::size_t end = std::min(trace.find('\n', at), trace.size());
    if (at > 0) {
      out += ',';
    }
    AppendJsonString(out, trace.substr(at, end - at));
    at = end + 1;
  }
  out += ']';
}

// Adds an error that Visit() gives to `list`, a JsonErrors.
void AddJsonError(void* list, const VisitedError& e) {
  JsonErrors& errors = *static_cast<JsonErrors*>(list);
  if (e.parent != VisitedError::kNoParent) {
    errors.wraps[e.parent].push_back(e.index);
  }
  if (e.reached_again) {
    return;
  }
  std::string& one = errors.written.emplace_back();
  errors.wraps.emplace_back();
  one += R"({"kind":)";
  AppendJsonString(one, e.kind);
  one += R"(,"text":)";
  AppendJsonString(one, e.text);
  one += R"(,"location":)";
  AppendJsonLocation(one, e.location);
  one += R"(,"fields":)";
  AppendJsonFields(one, e.fields, errors.json_forms);
  one += R"(,"stack_trace":)";
  AppendJsonFrames(one, e.stack_trace);
}

std::string JsonTextOf(ErrorRef top, const Error* kept, bool json_forms) {
  JsonErrors errors;
  errors.json_forms = json_forms;
  internal::VisitErrors(top, kept, &AddJsonError, &errors);
  std::string out = R"({"text":)";
  AppendJsonString(out, top ? top->Error() : kNoErrorText);
  out += R"(,"errors":[)";
  for (std::size_t i = 0; i < errors.written.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    out += errors.written[i];
    out += R"(,"wraps":[)";
    for (std::size_t w = 0; w < errors.wraps[i].size(); ++w) {
      if (w > 0) {
        out += ',';
      }
      internal::AppendDecimal(out, errors.wraps[i][w]);
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

// What ExceptionAttributes() gathers from the walk.
struct Attributes {
  std::string type;
  std::string stack_trace;
  std::string top_kind;
  std::vector<Attribute> fields;
  FieldKeys keys;
};

void AddAttributes(void* gathered, const VisitedError& e) {
  Attributes& attributes = *static_cast<Attributes*>(gathered);
  if (e.reached_again) {
    return;
  }
  if (e.index == 0) {
    attributes.top_kind = e.kind;
  }
  if (attributes.type.empty() && e.kind != "sentinel::Wrap" && e.kind != "sentinel::Describe" &&
      e.kind != "sentinel::Join") {
    attributes.type = e.kind;
  }
  if (attributes.stack_trace.empty()) {
    attributes.stack_trace = e.stack_trace;
  }
  for (const Field& field : e.fields) {
    attributes.fields.push_back({attributes.keys.Next(field.name), std::string(field.text)});
  }
}

std::vector<Attribute> ExceptionAttributesOf(ErrorRef top, const Error* kept) {
  std::vector<Attribute> out;
  if (!top) {
    return out;
  }
  Attributes attributes;
  internal::VisitErrors(top, kept, &AddAttributes, &attributes);
  out.reserve(3 + attributes.fields.size());
  out.push_back({"exception.type",
                 attributes.type.empty() ? attributes.top_kind : std::move(attributes.type)});
  out.push_back({"exception.message", std::string(top->Error())});
  if (!attributes.stack_trace.empty()) {
    out.push_back({"exception.stacktrace", std::move(attributes.stack_trace)});
  }
  for (Attribute& field : attributes.fields) {
    out.push_back(std::move(field));
  }
  return out;
}

}  // namespace

std::vector<Attribute> ExceptionAttributes(const Error& err) {
  return ExceptionAttributesOf(err, &err);
}
std::vector<Attribute> ExceptionAttributes(ErrorRef err) {
  return ExceptionAttributesOf(err, nullptr);
}

std::string JsonText(const Error& err, bool json_forms) {
  return JsonTextOf(err, &err, json_forms);
}
std::string JsonText(ErrorRef err, bool json_forms) { return JsonTextOf(err, nullptr, json_forms); }

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t run_end = at;
    while (run_end < text.size() && static_cast<unsigned char>(text[run_end]) < 0x80) {
      ++run_end;
    }
    out.append(text.substr(at, run_end - at));
    at = run_end;
    if (at == text.size()) {
      break;
    }
    const internal::Decoded decoded = internal::DecodeUtf8(text, at);
    if (decoded.length == 0) {
      out += "\xef\xbf\xbd";  // U+FFFD
      ++at;
    } else {
      out.append(text.substr(at, decoded.length));
      at += decoded.length;
    }
  }
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD
  // Printable ASCII but the quote and the backslash stands for itself, as do valid UTF-8
  // sequences: most texts are appended a run at a time.
  const auto stands_for_itself = [](unsigned char byte) {
    return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
  };
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    std::size_t run_end = at;
    while (run_end < text.size() && stands_for_itself(static_cast<unsigned char>(text[run_end]))) {
      ++run_end;
    }
    if (run_end > at) {
      out.append(text.substr(at, run_end - at));
      at = run_end;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const internal::Decoded decoded = internal::DecodeUtf8(text, at);
      if (decoded.length == 0) {
        out += kReplacement;
        ++at;
      } else {
        out.append(text.substr(at, decoded.length));
        at += decoded.length;
      }
      continue;
    }
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHexDigits[byte / 16];
        out += kHexDigits[byte % 16];
    }
    ++at;
  }
  out += '"';
}

}  // namespace v1
}  // namespace sentinel
