// Visit(): the errors an error reaches, one at a time; and AppendJsonString(), which the JSON
// forms are written with.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/visit.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/error_parts.h"
#include "library/library_kinds.h"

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
      value->write_json(json, attachment);
    }
    // An older image's attachment gives no name: it is named as a value of no known type.
    fields_.push_back({value != nullptr ? value->field_name : std::string_view("value"), {}, {}});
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
    while (const OwnedKindHooks* const hooks = err->KindInfo().owned_hooks) {
      fields.Add(*hooks, *err);
      if (const SourceLocation* const where = hooks->where(*err)) {
        attached_at = where;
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

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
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
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\u00";
          out += kHexDigits[byte / 16];
          out += kHexDigits[byte % 16];
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++at;
  }
  out += '"';
}

}  // namespace v1
}  // namespace sentinel
