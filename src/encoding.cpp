// Encode() and Decode(): an error and every error it reaches, as bytes that are the same on every
// platform, and back. The layout is described in docs/encoding.md.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/encoding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/error_parts.h"
#include "library/library_kinds.h"
#include "library/registry.h"
#include "library/wire.h"
#include "sentinel/system_errors.h"

namespace sentinel {
inline namespace v1 {

namespace {

using internal::AppendBytes;
using internal::AppendVarint;
using internal::Reader;

constexpr std::string_view kMagic = "SE";
constexpr unsigned char kVersion = 1;
// How each error is made again.
enum Form : unsigned char {
  kRemote,          // a RemoteError: a kind's name, its text, its matches, what it wraps
  kSentinel,        // a SentinelError of its text
  kCode,            // a CodeError: its category, its value and its message
  kWrap,            // a Wrap() of its one cause, with its context
  kDescribe,        // a Describe() of its one condition, with its text
  kJoin,            // a Join() of what it wraps
  kRegisteredKind,  // a registered kind, by its codec's name and payload
  kFormCount,
};
// A code's category. The system category's codes are errno values on POSIX systems and Win32
// codes on Windows, which are other numbers: each is a category of its own here.
enum Category : unsigned char { kGeneric, kPosixSystem, kWindowsSystem, kCategoryCount };
#if defined(_WIN32)
constexpr Category kOurSystem = kWindowsSystem;
#else
constexpr Category kOurSystem = kPosixSystem;
#endif

[[noreturn]] void TooLarge(const char* what) {
#if defined(__cpp_exceptions)
  throw std::length_error(what);
#else
  static_cast<void>(what);
  std::abort();
#endif
}

// ---- Writing ----

void AppendSigned(std::string& out, std::int64_t value) {
  // Zigzag, so that a small negative value takes a byte as a small positive one does.
  const auto bits = static_cast<std::uint64_t>(value);
  AppendVarint(out, value < 0 ? ~(bits << 1U) : bits << 1U);
}

// One error to encode: the error below its attachments, the Error that keeps it where that is
// known, its attachments, nearest first, and the indices of what it wraps.
struct Node {
  const ErrorValue* err = nullptr;
  const Error* kept = nullptr;
  std::vector<const ErrorValue*> attachments;
  std::vector<std::size_t> wraps;
};

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The errors that `top` reaches, in Visit()'s order, each once.
std::vector<Node> Collect(ErrorRef top, const Error* kept) {
  struct Pending {
    const ErrorValue* err;
    const Error* kept;
    std::size_t parent;
  };
  // Room for the errors of a chain as services send them, in one allocation each.
  constexpr std::size_t kTypical = 16;
  std::vector<Node> nodes;
  nodes.reserve(kTypical);
  std::unordered_map<const ErrorValue*, std::size_t> indices(kTypical);
  std::vector<Pending> to_visit;
  to_visit.reserve(kTypical);
  to_visit.push_back({&*top, kept, kNone});
  while (!to_visit.empty()) {
    const Pending at = to_visit.back();
    to_visit.pop_back();
    const auto [found, first] = indices.emplace(at.err, nodes.size());
    if (at.parent != kNone) {
      nodes[at.parent].wraps.push_back(found->second);
    }
    if (!first) {
      continue;
    }
    if (nodes.size() == kMaxEncodedErrors) {
      TooLarge("sentinel::Encode: the error reaches more errors than an encoding holds");
    }
    const std::size_t index = nodes.size();
    Node& node = nodes.emplace_back();
    const ErrorValue* err = at.err;
    const Error* err_kept = at.kept;
    while (const internal::OwnedKindHooks* const hooks = err->KindInfo().owned_hooks) {
      node.attachments.push_back(err);
      err_kept = hooks->kept(*err, 0);
      err = &*err->Wrapped().front();
    }
    node.err = err;
    node.kept = err_kept;
    const std::span<const ErrorRef> wrapped = err->Wrapped();
    for (std::size_t i = wrapped.size(); i-- > 0;) {
      if (wrapped[i]) {
        to_visit.push_back({&*wrapped[i], internal::KeptAt(*err, i), index});
      }
    }
  }
  return nodes;
}

// Walks the graph depth first from the first error, calling `finish` with each error once all
// that it wraps are finished, and `loop` with each wrap that leads back to an error of the path
// (which `loop` may remove). Gives the most wraps along any path.
template <class Wraps, class Finish, class Loop>
std::size_t DepthFirst(std::size_t count, Wraps&& wraps_of, Finish&& finish, Loop&& loop) {
  enum Color : unsigned char { kUnseen, kOnPath, kFinished };
  std::vector<Color> colors(count, kUnseen);
  std::vector<std::size_t> depths(count, 0);
  struct Step {
    std::size_t node;
    std::size_t next;  // in its list
  };
  std::vector<Step> path{{0, 0}};
  colors[0] = kOnPath;
  std::size_t deepest = 0;
  while (!path.empty()) {
    Step& step = path.back();
    auto&& wraps = wraps_of(step.node);
    if (step.next < wraps.size()) {
      const std::size_t below = wraps[step.next];
      if (colors[below] == kOnPath) {
        if (!loop(step.node, step.next)) {
          return kNone;
        }
        continue;  // the wrap is gone: the same position holds the next one
      }
      ++step.next;
      if (colors[below] == kUnseen) {
        colors[below] = kOnPath;
        path.push_back({below, 0});
      }
      continue;
    }
    std::size_t depth = 0;
    for (const std::size_t below : wraps) {
      depth = std::max(depth, depths[below] + 1);
    }
    depths[step.node] = depth;
    deepest = std::max(deepest, depth);
    colors[step.node] = kFinished;
    const std::size_t node = step.node;
    path.pop_back();
    if (!finish(node, depth)) {
      return kNone;
    }
  }
  return deepest;
}

// The registered targets, as one list read once, and the table of those that an encoding names.
class Targets {
 public:
  Targets() {
    for (const internal::RegisteredTarget* at = internal::RegisteredTargets(); at != nullptr;
         at = at->next) {
      registered_.push_back(at);
      table_index_.push_back(kNone);
    }
  }

  // Appends the matches of `err` to `out`: their count, and their indices in the table.
  void AppendMatches(std::string& out, const ErrorValue& err) {
    matched_.clear();
    for (std::size_t i = 0; i < registered_.size(); ++i) {
      if (internal::MatchesAt(err, *registered_[i]->target)) {
        if (table_index_[i] == kNone) {
          table_index_[i] = table_.size();
          table_.push_back(registered_[i]);
        }
        matched_.push_back(table_index_[i]);
      }
    }
    AppendVarint(out, matched_.size());
    for (const std::size_t index : matched_) {
      AppendVarint(out, index);
    }
  }

  void AppendTable(std::string& out) const {
    AppendVarint(out, table_.size());
    for (const internal::RegisteredTarget* target : table_) {
      AppendBytes(out, target->kind);
      AppendBytes(out, target->text);
    }
  }

 private:
  std::vector<const internal::RegisteredTarget*> registered_;
  std::vector<std::size_t> table_index_;  // of each registered target, or kNone
  std::vector<const internal::RegisteredTarget*> table_;
  std::vector<std::size_t> matched_;
};

// The codec registered for an error of its kind (`is_value` false) or an attachment of its
// value's type, or null.
const internal::RegisteredCodecEntry* CodecOf(const ErrorValue& err, bool is_value) noexcept {
  for (const internal::RegisteredCodecEntry* at = internal::RegisteredCodecs(); at != nullptr;
       at = at->next) {
    if (at->is_value == is_value && at->codec.is(err)) {
      return at;
    }
  }
  return nullptr;
}
const internal::RegisteredCodecEntry* CodecNamed(std::string_view name, bool is_value) noexcept {
  for (const internal::RegisteredCodecEntry* at = internal::RegisteredCodecs(); at != nullptr;
       at = at->next) {
    if (at->is_value == is_value && at->name == name) {
      return at;
    }
  }
  return nullptr;
}

void AppendLocation(std::string& out, std::string_view file, std::uint64_t line,
                    std::uint64_t column, std::string_view function) {
  out += '\1';
  AppendBytes(out, file);
  AppendVarint(out, line);
  AppendVarint(out, column);
  AppendBytes(out, function);
}

// Where the node was made: as Visit() tells it, or where a decoded error was made.
void AppendNodeLocation(std::string& out, const Node& node) {
  const SourceLocation* where =
      node.kept != nullptr ? SourceOf(*node.kept) : SourceOf(ErrorRef(*node.err));
  if (where != nullptr) {
    AppendLocation(out, where->FileName(), where->Line(), where->Column(), where->FunctionName());
    return;
  }
  const SourceLocation* attached_at = nullptr;
  for (std::size_t i = node.attachments.size(); i-- > 0;) {  // innermost first
    const ErrorValue& attachment = *node.attachments[i];
    if (internal::IsOfKind<internal::Attached<RemoteLocation>>(attachment)) {
      const RemoteLocation& remote =
          internal::As<internal::Attached<RemoteLocation>>(attachment).Value();
      AppendLocation(out, remote.file, remote.line, remote.column, remote.function);
      return;
    }
    if (attached_at == nullptr) {
      attached_at = attachment.KindInfo().owned_hooks->where(attachment);
    }
  }
  if (attached_at != nullptr) {
    AppendLocation(out, attached_at->FileName(), attached_at->Line(), attached_at->Column(),
                   attached_at->FunctionName());
    return;
  }
  out += '\0';
}

void AppendFields(std::string& out, const Node& node) {
  std::size_t count = 0;
  for (const ErrorValue* attachment : node.attachments) {
    if (!internal::IsOfKind<internal::Attached<RemoteLocation>>(*attachment)) {
      ++count;
    }
  }
  AppendVarint(out, count);
  for (const ErrorValue* attachment : node.attachments) {
    if (internal::IsOfKind<internal::Attached<RemoteLocation>>(*attachment)) {
      continue;  // the node's location
    }
    if (internal::IsOfKind<internal::Attached<RemoteField>>(*attachment)) {
      const RemoteField& field = internal::As<internal::Attached<RemoteField>>(*attachment).Value();
      AppendBytes(out, field.name);
      AppendBytes(out, field.text);
      AppendBytes(out, {});
      continue;
    }
    const internal::OwnedKindHooks& hooks = *attachment->KindInfo().owned_hooks;
    const internal::AttachedValueHooks* const value = internal::ValueHooksOf(hooks, *attachment);
    AppendBytes(out, value != nullptr ? value->field_name : std::string_view("value"));
    AppendBytes(out, internal::PrintedValue(hooks, *attachment));
    if (const internal::RegisteredCodecEntry* codec = CodecOf(*attachment, /*is_value=*/true)) {
      AppendBytes(out, codec->name);
      std::string payload;
      codec->codec.encode(payload, *attachment);
      AppendBytes(out, payload);
    } else {
      AppendBytes(out, {});
    }
  }
}

// Appends the form of one of the library's wraps and joins, and gives true; false where it has
// lost what it wraps, where a kind of the user's led back to it, and is sent as a RemoteError.
bool AppendLibraryForm(std::string& out, const internal::LibraryKind& library, std::size_t wraps) {
  switch (library.which) {
    case internal::LibraryKind::kWrap:
    case internal::LibraryKind::kDescribe:
      if (wraps != 1) {
        return false;
      }
      out += static_cast<char>(library.which == internal::LibraryKind::kWrap ? kWrap : kDescribe);
      AppendBytes(out, library.own);
      return true;
    case internal::LibraryKind::kJoin:
      if (wraps == 0) {
        return false;
      }
      out += static_cast<char>(kJoin);
      return true;
    case internal::LibraryKind::kNone:
      break;
  }
  return false;
}

// Appends the form of a CodeError of the generic or system category, and gives true; false for
// another category's, which is sent as a RemoteError.
bool AppendCodeForm(std::string& out, const CodeError& err) {
  const std::error_code& code = err.Code();
  const bool generic = code.category() == std::generic_category();
  if (!generic && code.category() != std::system_category()) {
    return false;
  }
  out += static_cast<char>(kCode);
  AppendBytes(out, err.Error());
  out += static_cast<char>(generic ? kGeneric : kOurSystem);
  AppendSigned(out, code.value());
  if (!generic) {
    // What the code means on another platform: its generic condition, where it has one.
    const std::error_condition condition = code.default_error_condition();
    AppendVarint(out, condition.category() == std::generic_category()
                          ? static_cast<std::uint64_t>(condition.value()) + 1
                          : 0);
  }
  return true;
}

// What the node is sent as, and its kind's name and text where it is sent as a RemoteError.
void AppendForm(std::string& out, const Node& node) {
  const ErrorValue& err = *node.err;
  const internal::LibraryKind library = internal::LibraryKindOf(err);
  if (library.which != internal::LibraryKind::kNone) {
    if (AppendLibraryForm(out, library, node.wraps.size())) {
      return;
    }
  } else if (internal::IsOfKind<SentinelError>(err)) {
    out += static_cast<char>(kSentinel);
    AppendBytes(out, err.Error());
    return;
  } else if (internal::IsOfKind<CodeError>(err)) {
    if (AppendCodeForm(out, internal::As<CodeError>(err))) {
      return;
    }
  } else if (const internal::RegisteredCodecEntry* codec = CodecOf(err, /*is_value=*/false);
             codec != nullptr && node.wraps.empty()) {
    out += static_cast<char>(kRegisteredKind);
    AppendBytes(out, codec->name);
    AppendBytes(out, err.Error());
    std::string payload;
    codec->codec.encode(payload, err);
    AppendBytes(out, payload);
    return;
  }
  out += static_cast<char>(kRemote);
  AppendBytes(out, internal::WireKindName(err));
  AppendBytes(out, err.Error());
}

std::string EncodeOf(ErrorRef top, const Error* kept) {
  std::string out(kMagic);
  out += static_cast<char>(kVersion);
  out += '\0';  // no flags
  if (!top) {
    AppendVarint(out, 0);  // no targets
    AppendVarint(out, 0);  // no errors
    return out;
  }
  std::vector<Node> nodes = Collect(top, kept);
  const std::size_t deepest = DepthFirst(
      nodes.size(),
      [&](std::size_t node) -> std::vector<std::size_t>& { return nodes[node].wraps; },
      [](std::size_t /*node*/, std::size_t /*depth*/) { return true; },
      [&](std::size_t node, std::size_t position) {
        std::vector<std::size_t>& wraps = nodes[node].wraps;
        wraps.erase(wraps.begin() + static_cast<std::ptrdiff_t>(position));
        return true;
      });
  if (deepest > kMaxEncodedDepth) {
    TooLarge("sentinel::Encode: the error's wraps are deeper than an encoding holds");
  }
  Targets targets;
  std::string body;
  body.reserve(128 * nodes.size());  // a location, a text and a field or two each
  AppendVarint(body, nodes.size());
  for (const Node& node : nodes) {
    AppendForm(body, node);
    AppendNodeLocation(body, node);
    AppendFields(body, node);
    targets.AppendMatches(body, *node.err);
    AppendVarint(body, node.wraps.size());
    for (const std::size_t below : node.wraps) {
      AppendVarint(body, below);
    }
  }
  targets.AppendTable(out);
  out += body;
  if (out.size() > kMaxEncodedSize) {
    TooLarge("sentinel::Encode: the error's encoding is larger than an encoding may be");
  }
  return out;
}

// ---- Reading ----

struct ParsedField {
  std::string_view name;
  std::string_view text;
  std::string_view codec;
  std::string_view payload;
};

// A run of a list that the errors of one encoding share, so that an error takes no allocation of
// its own for its fields, matches and wraps.
struct Slice {
  std::size_t first = 0;
  std::size_t count = 0;
};
struct Pieces {
  std::vector<ParsedField> fields;
  std::vector<std::size_t> indices;

  [[nodiscard]] std::span<const ParsedField> Fields(Slice slice) const noexcept {
    return std::span(fields).subspan(slice.first, slice.count);
  }
  [[nodiscard]] std::span<const std::size_t> Indices(Slice slice) const noexcept {
    return std::span(indices).subspan(slice.first, slice.count);
  }
};

struct Parsed {
  Form form = kRemote;
  std::string_view kind;  // a RemoteError's kind, or a registered kind's codec
  std::string_view text;
  std::string_view payload;
  Category category = kGeneric;
  int value = 0;
  std::uint64_t generic_plus_one = 0;  // a system code's generic condition, plus one, or 0
  bool located = false;
  std::string_view file;
  std::string_view function;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  Slice fields;   // in Pieces::fields
  Slice matches;  // in Pieces::indices
  Slice wraps;    // in Pieces::indices
};

// What was wrong with bytes, as the error that Decode() gives.
Error Malformed(std::string_view what, std::size_t error, std::size_t at) {
  std::string text = "malformed error encoding: ";
  text.append(what);
  if (error != kNone) {
    text.append(" in error ");
    internal::AppendDecimal(text, error);
  }
  text.append(" at byte ");
  internal::AppendDecimal(text, at);
  return Describe(kMalformedEncoding, text, SourceLocation{});
}

// The parts of one error, each read by a function that gives what was wrong with it, or null.
const char* ParseCode(Reader& in, Parsed& error) {
  unsigned char category = 0;
  std::uint64_t zigzag = 0;
  if (!in.Byte(category) || !in.Varint(zigzag)) {
    return "truncated";
  }
  if (category >= kCategoryCount) {
    return "an unknown category";
  }
  error.category = static_cast<Category>(category);
  const std::int64_t value = (zigzag & 1U) != 0 ? ~static_cast<std::int64_t>(zigzag >> 1U)
                                                : static_cast<std::int64_t>(zigzag >> 1U);
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return "a code out of range";
  }
  error.value = static_cast<int>(value);
  if (error.category != kGeneric) {
    if (!in.Varint(error.generic_plus_one)) {
      return "truncated";
    }
    if (error.generic_plus_one > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      return "a code out of range";
    }
  }
  return nullptr;
}

const char* ParseLocation(Reader& in, Parsed& error) {
  unsigned char located = 0;
  if (!in.Byte(located)) {
    return "truncated";
  }
  if (located > 1) {
    return "an unknown location mark";
  }
  error.located = located == 1;
  if (!error.located) {
    return nullptr;
  }
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  if (!in.Bytes(error.file) || !in.Varint(line) || !in.Varint(column) ||
      !in.Bytes(error.function)) {
    return "truncated";
  }
  if (line > std::numeric_limits<std::uint32_t>::max() ||
      column > std::numeric_limits<std::uint32_t>::max()) {
    return "a location out of range";
  }
  error.line = static_cast<std::uint32_t>(line);
  error.column = static_cast<std::uint32_t>(column);
  return nullptr;
}

// Each field takes three bytes at least, so the loop is bounded by what is left.
const char* ParseFields(Reader& in, std::vector<ParsedField>& all, Slice& slice) {
  std::uint64_t fields = 0;
  if (!in.Varint(fields)) {
    return "truncated";
  }
  slice.first = all.size();
  for (std::uint64_t i = 0; i < fields; ++i) {
    ++slice.count;
    ParsedField& field = all.emplace_back();
    if (!in.Bytes(field.name) || !in.Bytes(field.text) || !in.Bytes(field.codec) ||
        (!field.codec.empty() && !in.Bytes(field.payload))) {
      return "truncated";
    }
  }
  return nullptr;
}

// A list of indices below `bound`, each a byte at least.
const char* ParseIndices(Reader& in, std::vector<std::size_t>& indices, Slice& slice,
                         std::size_t bound, const char* out_of_range) {
  std::uint64_t count = 0;
  if (!in.Varint(count)) {
    return "truncated";
  }
  slice.first = indices.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t index = 0;
    if (!in.Varint(index)) {
      return "truncated";
    }
    if (index >= bound) {
      return out_of_range;
    }
    indices.push_back(static_cast<std::size_t>(index));
    ++slice.count;
  }
  return nullptr;
}

// Reads what one error says of itself, or gives what was wrong with it.
const char* ParseError(Reader& in, Parsed& error, Pieces& pieces, std::size_t count,
                       std::size_t targets) {
  unsigned char form = 0;
  if (!in.Byte(form)) {
    return "truncated";
  }
  if (form >= kFormCount) {
    return "an unknown form";
  }
  error.form = static_cast<Form>(form);
  if (((error.form == kRemote || error.form == kRegisteredKind) && !in.Bytes(error.kind)) ||
      (error.form != kJoin && !in.Bytes(error.text))) {
    return "truncated";
  }
  if (error.form == kCode) {
    if (const char* problem = ParseCode(in, error)) {
      return problem;
    }
  }
  if (error.form == kRegisteredKind && !in.Bytes(error.payload)) {
    return "truncated";
  }
  const char* problem = ParseLocation(in, error);
  if (problem == nullptr) {
    problem = ParseFields(in, pieces.fields, error.fields);
  }
  if (problem == nullptr) {
    problem = ParseIndices(in, pieces.indices, error.matches, targets, "a match of no target");
  }
  if (problem == nullptr) {
    problem = ParseIndices(in, pieces.indices, error.wraps, count, "a wrap of no error");
  }
  if (problem != nullptr) {
    return problem;
  }
  const std::size_t wraps = error.wraps.count;
  const bool takes_one = error.form == kWrap || error.form == kDescribe;
  const bool takes_none =
      error.form == kSentinel || error.form == kCode || error.form == kRegisteredKind;
  if ((takes_one && wraps != 1) || (takes_none && wraps != 0) ||
      (error.form == kJoin && wraps == 0)) {
    return "a count of wraps its form cannot have";
  }
  return nullptr;
}

// Makes one error again from what it says and the errors it wraps, made before it.
class Builder {
 public:
  Builder(std::vector<const internal::RegisteredTarget*> targets, const Pieces& pieces)
      : targets_(std::move(targets)), pieces_(&pieces) {}

  Error Build(const Parsed& parsed, const std::vector<Error>& built) const {
    const std::span<const std::size_t> wraps = pieces_->Indices(parsed.wraps);
    Error err = Made(parsed, wraps, built);
    if (!err) {
      err = Remote(parsed, parsed.kind, wraps, built);
    }
    if (parsed.located) {
      err = Attach(std::move(err),
                   RemoteLocation{std::string(parsed.file), parsed.line, parsed.column,
                                  std::string(parsed.function)},
                   SourceLocation{});
    }
    const std::span<const ParsedField> fields = pieces_->Fields(parsed.fields);
    for (std::size_t i = fields.size(); i-- > 0;) {
      const ParsedField& field = fields[i];
      if (!field.codec.empty()) {
        if (const internal::RegisteredCodecEntry* codec = CodecNamed(field.codec, true)) {
          if (Error decoded = codec->codec.decode(field.payload, err)) {
            err = std::move(decoded);
            continue;
          }
        }
      }
      err = Attach(std::move(err), RemoteField{std::string(field.name), std::string(field.text)},
                   SourceLocation{});
    }
    return err;
  }

 private:
  // The error as its form makes it, or empty where it is to be a RemoteError.
  static Error Made(const Parsed& parsed, std::span<const std::size_t> wraps,
                    const std::vector<Error>& built) {
    switch (parsed.form) {
      case kSentinel:
        if (const internal::RegisteredTarget* constant =
                internal::FindTarget("sentinel::SentinelError", parsed.text)) {
          return constant->target;
        }
        return internal::MakeOwnedAt<SentinelError>(SourceLocation{}, /*origin=*/false,
                                                    parsed.text);
      case kCode:
        return Code(parsed);
      case kWrap:
        return Wrap(built[wraps.front()], parsed.text, SourceLocation{});
      case kDescribe:
        return Describe(built[wraps.front()], parsed.text, SourceLocation{});
      case kJoin:
        return Join(std::span<const Error>(Gathered(wraps, built)), SourceLocation{});
      case kRegisteredKind:
        if (const internal::RegisteredCodecEntry* codec = CodecNamed(parsed.kind, false)) {
          return codec->codec.decode(parsed.payload, {});
        }
        return {};
      case kRemote:
      case kFormCount:
        break;
    }
    return {};
  }

  static Error Code(const Parsed& parsed) {
    if (parsed.category == kGeneric) {
      return internal::CodeErrorWithText(std::error_code(parsed.value, std::generic_category()),
                                         parsed.text, SourceLocation{});
    }
    if (parsed.category == kOurSystem) {
      return internal::CodeErrorWithText(std::error_code(parsed.value, std::system_category()),
                                         parsed.text, SourceLocation{});
    }
    // Another platform's system code means here what its generic condition means.
    if (parsed.generic_plus_one != 0) {
      return internal::CodeErrorWithText(
          std::error_code(static_cast<int>(parsed.generic_plus_one - 1), std::generic_category()),
          parsed.text, SourceLocation{});
    }
    return {};
  }

  // The errors at `wraps`, in order.
  static std::vector<Error> Gathered(std::span<const std::size_t> wraps,
                                     const std::vector<Error>& built) {
    std::vector<Error> gathered;
    gathered.reserve(wraps.size());
    for (const std::size_t below : wraps) {
      gathered.push_back(built[below]);
    }
    return gathered;
  }

  Error Remote(const Parsed& parsed, std::string_view kind, std::span<const std::size_t> wraps,
               const std::vector<Error>& built) const {
    std::vector<Error> matches;
    for (const std::size_t target : pieces_->Indices(parsed.matches)) {
      if (const internal::RegisteredTarget* registered = targets_[target]) {
        matches.push_back(registered->target);
      }
    }
    if (parsed.form == kCode) {
      kind = "sentinel::CodeError";
    }
    return internal::MakeOwnedAt<RemoteError>(SourceLocation{}, /*origin=*/false, std::string(kind),
                                              std::string(parsed.text), Gathered(wraps, built),
                                              std::move(matches));
  }

  std::vector<const internal::RegisteredTarget*> targets_;  // as the table names them, or null
  const Pieces* pieces_;
};

// Reads the header and the table of targets, resolving each against the registered ones, or
// gives what was wrong with them.
Error ParseHeader(Reader& in, std::vector<const internal::RegisteredTarget*>& targets) {
  std::array<unsigned char, 3> start{};  // the magic's two bytes and the version
  for (unsigned char& byte : start) {
    if (!in.Byte(byte)) {
      return Malformed("truncated", kNone, in.At());
    }
  }
  unsigned char flags = 0;  // none yet
  if (!in.Byte(flags)) {
    return Malformed("truncated", kNone, in.At());
  }
  if (start[0] != kMagic[0] || start[1] != kMagic[1]) {
    return Malformed("no encoding of an error", kNone, 0);
  }
  if (start[2] != kVersion) {
    return Malformed("a version this library does not read", kNone, 2);
  }
  if (flags != 0) {
    return Malformed("unknown flags", kNone, 3);
  }
  std::uint64_t target_count = 0;
  if (!in.Varint(target_count)) {
    return Malformed("truncated", kNone, in.At());
  }
  for (std::uint64_t i = 0; i < target_count; ++i) {
    std::string_view kind;
    std::string_view text;
    if (!in.Bytes(kind) || !in.Bytes(text)) {
      return Malformed("truncated", kNone, in.At());
    }
    targets.push_back(internal::FindTarget(kind, text));
  }
  return {};
}

Error DecodeOf(std::string_view bytes) {
  if (bytes.size() > kMaxEncodedSize) {
    return Malformed("more bytes than an encoding may have", kNone, kMaxEncodedSize);
  }
  Reader in(bytes);
  std::vector<const internal::RegisteredTarget*> targets;
  if (Error malformed = ParseHeader(in, targets)) {
    return malformed;
  }
  std::uint64_t count = 0;
  if (!in.Varint(count)) {
    return Malformed("truncated", kNone, in.At());
  }
  if (count > kMaxEncodedErrors) {
    return Malformed("more errors than an encoding may have", kNone, in.At());
  }
  std::vector<Parsed> parsed;
  Pieces pieces;
  // Each error takes six bytes at least: a count beyond what is left reserves nothing more.
  parsed.reserve(std::min(static_cast<std::size_t>(count), bytes.size() / 6));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = in.At();
    if (const char* problem = ParseError(in, parsed.emplace_back(), pieces,
                                         static_cast<std::size_t>(count), targets.size())) {
      return Malformed(problem, i, at);
    }
  }
  if (!in.AtEnd()) {
    return Malformed("bytes after the last error", kNone, in.At());
  }
  if (count == 0) {
    return {};
  }
  const Builder builder(std::move(targets), pieces);
  std::vector<Error> built(parsed.size());
  std::size_t looped = kNone;
  const std::size_t deepest = DepthFirst(
      parsed.size(), [&](std::size_t node) { return pieces.Indices(parsed[node].wraps); },
      [&](std::size_t node, std::size_t depth) {
        if (depth > kMaxEncodedDepth) {
          return false;
        }
        built[node] = builder.Build(parsed[node], built);
        return true;
      },
      [&](std::size_t node, std::size_t /*position*/) {
        looped = node;
        return false;
      });
  if (looped != kNone) {
    return Malformed("wraps that lead back to an error that leads to it", looped, in.At());
  }
  if (deepest == kNone) {
    return Malformed("wraps deeper than an encoding may have", kNone, in.At());
  }
  for (std::size_t i = 0; i < built.size(); ++i) {
    if (!built[i]) {
      return Malformed("an error that no other leads to", i, in.At());
    }
  }
  return built.front();
}

}  // namespace

std::string Encode(const Error& err) { return EncodeOf(err, &err); }
std::string Encode(ErrorRef err) { return EncodeOf(err, nullptr); }

Error Decode(std::string_view bytes) { return DecodeOf(bytes); }

}  // namespace v1
}  // namespace sentinel
