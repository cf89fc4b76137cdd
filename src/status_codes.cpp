// The status codes of errors, their HTTP statuses, and a google.rpc.Status that carries an
// encoded error.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/status.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "library/spin_lock.h"
#include "library/wire.h"
#include "sentinel/system_errors.h"

namespace sentinel {
inline namespace v1 {
namespace {

struct LibraryMapping {
  Condition condition;
  StatusCode code = StatusCode::kUnknown;
};

constexpr std::array kLibraryMappings{
    LibraryMapping{Condition{std::errc::no_such_file_or_directory}, StatusCode::kNotFound},
    LibraryMapping{Condition{std::errc::no_such_device}, StatusCode::kNotFound},
    LibraryMapping{Condition{std::errc::no_such_device_or_address}, StatusCode::kNotFound},
    LibraryMapping{Condition{std::errc::no_such_process}, StatusCode::kNotFound},
    LibraryMapping{Condition{std::errc::file_exists}, StatusCode::kAlreadyExists},
    LibraryMapping{Condition{std::errc::permission_denied}, StatusCode::kPermissionDenied},
    LibraryMapping{Condition{std::errc::operation_not_permitted}, StatusCode::kPermissionDenied},
    LibraryMapping{Condition{std::errc::read_only_file_system}, StatusCode::kPermissionDenied},
    LibraryMapping{Condition{std::errc::invalid_argument}, StatusCode::kInvalidArgument},
    LibraryMapping{Condition{std::errc::argument_out_of_domain}, StatusCode::kInvalidArgument},
    LibraryMapping{Condition{std::errc::filename_too_long}, StatusCode::kInvalidArgument},
    LibraryMapping{Condition{std::errc::illegal_byte_sequence}, StatusCode::kInvalidArgument},
    LibraryMapping{Condition{std::errc::bad_message}, StatusCode::kInvalidArgument},
    LibraryMapping{Condition{std::errc::directory_not_empty}, StatusCode::kFailedPrecondition},
    LibraryMapping{Condition{std::errc::not_a_directory}, StatusCode::kFailedPrecondition},
    LibraryMapping{Condition{std::errc::is_a_directory}, StatusCode::kFailedPrecondition},
    LibraryMapping{Condition{std::errc::result_out_of_range}, StatusCode::kOutOfRange},
    LibraryMapping{Condition{std::errc::value_too_large}, StatusCode::kOutOfRange},
    LibraryMapping{Condition{std::errc::timed_out}, StatusCode::kDeadlineExceeded},
    LibraryMapping{Condition{std::errc::not_enough_memory}, StatusCode::kResourceExhausted},
    LibraryMapping{Condition{std::errc::no_space_on_device}, StatusCode::kResourceExhausted},
    LibraryMapping{Condition{std::errc::too_many_files_open}, StatusCode::kResourceExhausted},
    LibraryMapping{Condition{std::errc::too_many_files_open_in_system},
                   StatusCode::kResourceExhausted},
    LibraryMapping{Condition{std::errc::no_buffer_space}, StatusCode::kResourceExhausted},
    LibraryMapping{Condition{std::errc::file_too_large}, StatusCode::kResourceExhausted},
    LibraryMapping{Condition{std::errc::operation_canceled}, StatusCode::kCancelled},
    LibraryMapping{Condition{std::errc::function_not_supported}, StatusCode::kUnimplemented},
    LibraryMapping{Condition{std::errc::not_supported}, StatusCode::kUnimplemented},
    LibraryMapping{Condition{std::errc::operation_not_supported}, StatusCode::kUnimplemented},
    LibraryMapping{Condition{std::errc::connection_refused}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::connection_reset}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::connection_aborted}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::network_down}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::network_unreachable}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::host_unreachable}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::resource_unavailable_try_again}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::device_or_resource_busy}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::broken_pipe}, StatusCode::kUnavailable},
    LibraryMapping{Condition{std::errc::not_connected}, StatusCode::kUnavailable},
};
constexpr std::size_t kLibraryCount = kLibraryMappings.size() + 1;  // and kMalformedEncoding

// The library's targets, as constants, and their codes.
template <std::size_t... kIndex>
consteval std::array<Error, kLibraryCount> LibraryTargets(
    std::index_sequence<kIndex...> /*indices*/) {
  return {Error{kLibraryMappings[kIndex].condition}..., Error{kMalformedEncoding}};
}
constexpr std::array<Error, kLibraryCount> kLibraryTargets =
    LibraryTargets(std::make_index_sequence<kLibraryMappings.size()>{});
constexpr StatusCode LibraryCode(std::size_t index) noexcept {
  return index < kLibraryMappings.size() ? kLibraryMappings[index].code
                                         : StatusCode::kInvalidArgument;
}

// Every mapping, the program's first, as one list of targets that one search asks about. A list
// is published whole and never freed: a reader may go on with one while another thread maps.
struct Mappings {
  std::vector<Error> targets;
  std::vector<ErrorRef> refs;
  std::vector<StatusCode> codes;
  const Mappings* previous;
};
std::atomic<const Mappings*> program_mappings{nullptr};

// Mappings are rare, and made one at a time.
std::atomic_flag mapping = ATOMIC_FLAG_INIT;

// The library's mappings alone, for as long as the program has made none.
const Mappings& LibraryOnly() {
  static const Mappings* const library = [] {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): kept for the process's life
    auto* made = new Mappings{{}, {}, {}, nullptr};
    for (std::size_t i = 0; i < kLibraryCount; ++i) {
      made->targets.push_back(kLibraryTargets[i]);
      made->refs.emplace_back(kLibraryTargets[i]);
      made->codes.push_back(LibraryCode(i));
    }
    return made;
  }();
  return *library;
}

const Mappings& Current() {
  const Mappings* const mapped = program_mappings.load(std::memory_order_acquire);
  return mapped != nullptr ? *mapped : LibraryOnly();
}

constexpr std::array<std::string_view, 17> kCodeNames{
    "OK",        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
    "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
    "ABORTED",   "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
    "DATA_LOSS", "UNAUTHENTICATED"};

constexpr std::string_view kEncodedErrorType = "type.googleapis.com/sentinel.v1.EncodedError";

// google.rpc.Status and google.protobuf.Any, in protobuf's binary form: each field a tag (its
// number and wire type) and its value.
enum WireType : unsigned { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };
void AppendTag(std::string& out, unsigned field, WireType type) {
  internal::AppendVarint(out, (field << 3U) | type);
}

// One field of a message: its number, and its bytes where it is length-delimited.
struct ProtoField {
  std::uint64_t number = 0;
  std::string_view bytes;
  bool delimited = false;
};
// Reads the next field, or gives false where the bytes are no message.
bool NextField(internal::Reader& in, ProtoField& field) {
  std::uint64_t tag = 0;
  if (!in.Varint(tag)) {
    return false;
  }
  field.number = tag >> 3U;
  field.delimited = false;
  std::uint64_t ignored = 0;
  switch (tag & 7U) {
    case kVarint:
      return in.Varint(ignored);
    case kFixed64:
      return in.Skip(8);
    case kFixed32:
      return in.Skip(4);
    case kLengthDelimited:
      field.delimited = true;
      return in.Bytes(field.bytes);
    default:
      return false;
  }
}

// The encoded error that a google.rpc.Status carries in its details, or none.
std::optional<std::string_view> EncodedErrorIn(std::string_view status) {
  constexpr std::uint64_t kDetails = 3;
  constexpr std::uint64_t kTypeUrl = 1;
  constexpr std::uint64_t kValue = 2;
  internal::Reader in(status);
  ProtoField field;
  while (!in.AtEnd()) {
    if (!NextField(in, field)) {
      return std::nullopt;
    }
    if (field.number != kDetails || !field.delimited) {
      continue;
    }
    internal::Reader any(field.bytes);
    std::string_view type;
    std::optional<std::string_view> value;
    ProtoField part;
    while (!any.AtEnd()) {
      if (!NextField(any, part)) {
        return std::nullopt;
      }
      if (part.number == kTypeUrl && part.delimited) {
        type = part.bytes;
      } else if (part.number == kValue && part.delimited) {
        value = part.bytes;
      }
    }
    if (type == kEncodedErrorType && value) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

StatusCode StatusCodeOf(ErrorRef err) noexcept {
  if (!err) {
    return StatusCode::kOk;
  }
  const Mappings& mappings = Current();
  const std::optional<std::size_t> first = FirstMatch(err, mappings.refs);
  return first ? mappings.codes[*first] : StatusCode::kUnknown;
}

bool MapToStatusCode(const Error& target, StatusCode code) {
  if (!target) {
    return false;
  }
  const internal::SpinLockHolder lock(mapping);
  const Mappings& now = Current();
  // The program's mappings come before the library's, which it may map again.
  const std::size_t program_count = now.targets.size() - kLibraryCount;
  bool mapped = false;
  for (std::size_t i = 0; i < program_count; ++i) {
    mapped = mapped || &*now.targets[i] == &*target || now.targets[i]->Equals(*target);
  }
  if (!mapped) {
    std::vector<Error> targets;
    std::vector<StatusCode> codes;
    targets.reserve(now.targets.size() + 1);
    codes.reserve(now.targets.size() + 1);
    for (std::size_t i = 0; i <= now.targets.size(); ++i) {
      if (i == program_count) {
        targets.push_back(target);
        codes.push_back(code);
      }
      if (i < now.targets.size()) {
        targets.push_back(now.targets[i]);
        codes.push_back(now.codes[i]);
      }
    }
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): kept for the process's life
    auto* made = new Mappings{std::move(targets), {}, std::move(codes), &now};
    for (const Error& known : made->targets) {
      made->refs.emplace_back(known);
    }
    program_mappings.store(made, std::memory_order_release);
  }
  return !mapped;
}

std::string_view StatusCodeName(StatusCode code) noexcept {
  const auto index = static_cast<std::size_t>(code);
  return index < kCodeNames.size() ? kCodeNames.at(index) : kCodeNames[2];
}

std::string StatusDetails(const Error& err) {
  std::string out;
  if (!err) {
    return out;
  }
  AppendTag(out, 1, kVarint);
  internal::AppendVarint(out, static_cast<std::uint64_t>(StatusCodeOf(err)));
  AppendTag(out, 2, kLengthDelimited);
  internal::AppendBytes(out, ValidUtf8(err->Error()));
  std::string any;
  AppendTag(any, 1, kLengthDelimited);
  internal::AppendBytes(any, kEncodedErrorType);
  AppendTag(any, 2, kLengthDelimited);
  internal::AppendBytes(any, Encode(err));
  AppendTag(out, 3, kLengthDelimited);
  internal::AppendBytes(out, any);
  return out;
}

Error FromStatus(StatusCode code, std::string_view message, std::string_view details) {
  if (code == StatusCode::kOk) {
    return {};
  }
  std::vector<Error> wrapped;
  if (const std::optional<std::string_view> encoded = EncodedErrorIn(details)) {
    Error decoded = Decode(*encoded);
    if (decoded && !Matches(decoded, kMalformedEncoding)) {
      return decoded;
    }
    if (decoded) {
      wrapped.push_back(std::move(decoded));
    }
  }
  std::vector<Error> matches;
  const Mappings& mappings = Current();
  for (std::size_t i = 0; i < mappings.targets.size(); ++i) {
    if (mappings.codes[i] == code) {
      matches.push_back(mappings.targets[i]);
    }
  }
  return internal::MakeOwnedAt<RemoteError>(SourceLocation{}, /*origin=*/false,
                                            std::string(StatusCodeName(code)), std::string(message),
                                            std::move(wrapped), std::move(matches));
}

}  // namespace v1
}  // namespace sentinel
