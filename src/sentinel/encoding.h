// sentinel/encoding.h: errors sent to another process, which still match there.
//
//   Encode(err)         the error as bytes, the same on every platform: each error it reaches,
//                       its kind's name, its own text, where it was made, its fields, what it
//                       wraps, and which of the registered targets it matches.
//   Decode(bytes)       the error again, which matches each registered target as it did.
//   RegisterTarget      a well-known error that both ends decide on (kNotFound).
//   Codec<T>, RegisterKind<K>, RegisterValue<T>
//                       a kind of the program's, or a value it attaches, that comes back as
//                       itself.
//   RemoteError         what any other kind comes back as: its name, text and matches.
//   RemoteField, RemoteLocation
//                       a field that comes back as its text, and where an error was made.
//   kMalformedEncoding  what bytes that are no encoding give.
//
// Example, with the same registrations on both ends:
//
//   inline constexpr sentinel::SentinelError kNotFound{"not found"};
//
//   // At start-up, on the server and on the client:
//   sentinel::RegisterTarget(kNotFound);
//   sentinel::RegisterValue<UserId>("app.UserId");   // with a sentinel::Codec<UserId>
//
//   // The server:
//   std::string bytes = sentinel::Encode(
//       sentinel::Attach(sentinel::Describe(kNotFound, "user 7 not found"), UserId{7}));
//
//   // The client:
//   sentinel::Error err = sentinel::Decode(bytes);
//   sentinel::Matches(err, kNotFound);           // true
//   sentinel::Find<UserId>(err)->value;          // 7
//   err->Error();                                // "user 7 not found"
//
// What comes back: a SentinelError as a SentinelError with its text, so that it equals the
// constant (the registered constant itself, where one has that text); a CodeError of the generic
// or system category as a CodeError of its value, with the message the sender's category gave;
// a Wrap, Describe, Join or Attach as one; a registered kind or value as itself; and any other
// kind as a RemoteError. Each error's location and fields come back as values attached to it, a
// RemoteLocation and a RemoteField each, which the verbose form, Visit() and Find<T>() show. The
// encoding is described in docs/encoding.md.

#ifndef SENTINEL_ERRORS_ENCODING_H_
#define SENTINEL_ERRORS_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "owned_errors.h"

namespace sentinel {
inline namespace v1 {

// kMalformedEncoding
//
// What Decode() gives for bytes that are not an encoding it can read: truncated, corrupt, of
// another version, past the limits below, or of a graph that loops. The error's text says what
// was wrong and where, by the error and the byte it begins at, or the byte where the bytes went
// wrong outside one: "malformed error encoding: a wrap of no error in error 0 at byte 6".
inline constexpr SentinelError kMalformedEncoding{"malformed error encoding"};

// The limits of an encoding, which Encode() keeps to and Decode() enforces, so that decoding
// takes time and memory in proportion to the bytes it is given, at most kMaxEncodedSize of them.
inline constexpr std::size_t kMaxEncodedSize = std::size_t{64} << 20U;  // 64 MiB in all
inline constexpr std::size_t kMaxEncodedErrors = std::size_t{1}
                                                 << 20U;                // errors, attachments apart
inline constexpr std::size_t kMaxEncodedDepth = std::size_t{1} << 16U;  // wraps along any path

// Encode()
//
// The bytes of `err` and every error it reaches (see the top of this file and docs/encoding.md),
// for Decode() to make again in another process, on any platform. An empty error gives the
// encoding of no error. Where a kind of the user's leads back to an error of its own path, that
// wrap is left out: the same errors are reached, and Decode() makes no loop. Throws
// std::length_error where the encoding would pass the limits above, and what allocating throws.
[[nodiscard]] SENTINEL_API std::string Encode(const Error& err);
[[nodiscard]] SENTINEL_API std::string Encode(ErrorRef err);

// Decode()
//
// The error that `bytes` encode, as Encode() made them. Bytes that are not such an encoding give
// an error that matches kMalformedEncoding and says what was wrong, never a crash, and never an
// error that was not sent. Texts come as they were sent: they are the sender's, not trusted, and
// the verbose form escapes them as it does every text. Throws what allocating throws.
[[nodiscard]] SENTINEL_API Error Decode(std::string_view bytes);

// RegisterTarget()
//
// Registers `target`, an error that the program decides on (a sentinel, a Condition, a kind's
// constant), with this copy of the library, for the whole process: Encode() records, of each
// error, which registered targets it matches, and Decode() gives a RemoteError those matches
// again, for the targets registered where it decodes. Targets are known across processes by
// their kind's name and their text. Registering a target again is nothing; gives false, and
// registers nothing, where another target of the same kind's name and text is registered. Any
// thread may register while others encode and decode; registrations last as long as the process.
SENTINEL_API bool RegisterTarget(const Error& target);
inline bool RegisterTargets(std::initializer_list<Error> targets) {
  bool all = true;
  for (const Error& target : targets) {
    all = RegisterTarget(target) && all;
  }
  return all;
}

// Codec<T>
//
// How a kind of the program's, or a value it attaches, is sent as itself. A specialisation gives
//
//   template <>
//   struct sentinel::Codec<UserId> {
//     static void Encode(std::string& out, const UserId& id) { out += std::to_string(id.value); }
//     static std::optional<UserId> Decode(std::string_view bytes);  // none where they are not one
//   };
//
// and RegisterKind<K>() or RegisterValue<T>() registers it under a name that both ends give.
// Decode() is given what Encode() appended; bytes it cannot read give none, and the error or value
// then comes back as a RemoteError or a RemoteField, with its text.
template <class T>
struct Codec;

namespace internal {
// A codec, as the library keeps it: whether an error is of its kind (for a value: an attachment
// of its type), the payload of one, and the error made again from a payload. For a kind,
// `decode` ignores `below`; for a value, it gives `below` with the value attached. Empty where
// the payload is not one.
struct RegisteredCodec {
  bool (*is)(const ErrorValue& err) noexcept;
  void (*encode)(std::string& out, const ErrorValue& err);
  Error (*decode)(std::string_view payload, const Error& below);
};
SENTINEL_API bool RegisterCodec(std::string_view name, bool is_value, const RegisteredCodec& codec);

template <class T>
concept HasCodec = requires(std::string& out, const T& value, std::string_view bytes) {
  Codec<T>::Encode(out, value);
  { Codec<T>::Decode(bytes) } -> std::same_as<std::optional<T>>;
};

template <class T>
const T& As(const ErrorValue& err) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): `is` said it is one
  return static_cast<const T&>(err);
}
}  // namespace internal

// RegisterKind<Kind>()
//
// Registers Kind, with its Codec<Kind>, under `name`: an error of Kind that wraps nothing is sent
// by its codec and comes back as a Kind, so that Find<Kind>() and handlers see it. (One that
// wraps errors is sent as any other kind is, and comes back as a RemoteError.) Gives false, and
// registers nothing, where the name is registered for another kind or value. Register from code
// that stays loaded: the library keeps the codec's functions.
template <ErrorKindType Kind>
requires internal::HasCodec<Kind> && std::is_move_constructible_v<Kind>
bool RegisterKind(std::string_view name) {
  static constexpr internal::RegisteredCodec kCodec{
      .is = [](const ErrorValue& err) noexcept { return internal::IsOfKind<Kind>(err); },
      .encode = [](std::string& out,
                   const ErrorValue& err) { Codec<Kind>::Encode(out, internal::As<Kind>(err)); },
      .decode = [](std::string_view payload, const Error& /*below*/) -> Error {
        std::optional<Kind> value = Codec<Kind>::Decode(payload);
        return value ? Error(std::move(*value), SourceLocation{}) : Error();
      }};
  return internal::RegisterCodec(name, /*is_value=*/false, kCodec);
}

// RegisterValue<T>()
//
// Registers T, with its Codec<T>, under `name`: a T attached to an error (see Attach()) is sent by
// its codec and comes back attached as a T, so that Find<T>() and handlers see it. Any other value
// comes back as a RemoteField, with its field's name and printed text. Gives false, and registers
// nothing, where the name is registered for another kind or value.
template <class T>
requires internal::HasCodec<T> &&(!ErrorKindType<T>)bool RegisterValue(std::string_view name) {
  static constexpr internal::RegisteredCodec kCodec{
      .is =
          [](const ErrorValue& err) noexcept {
            return internal::IsOfKind<internal::Attached<T>>(err);
          },
      .encode =
          [](std::string& out, const ErrorValue& err) {
            Codec<T>::Encode(out, internal::As<internal::Attached<T>>(err).Value());
          },
      .decode = [](std::string_view payload, const Error& below) -> Error {
        std::optional<T> value = Codec<T>::Decode(payload);
        return value ? Attach(below, std::move(*value), SourceLocation{}) : Error();
      }};
  return internal::RegisterCodec(name, /*is_value=*/true, kCodec);
}

// RemoteField
//
// A field of a decoded error whose value was not sent as itself: its name and its printed text,
// as Visit() gave them where it was encoded. Visit() gives it under its own name.
struct RemoteField {
  std::string name;
  std::string text;

  friend bool operator==(const RemoteField& lhs, const RemoteField& rhs) noexcept = default;
  friend std::ostream& operator<<(std::ostream& out, const RemoteField& field) {
    return out << field.text;
  }
};

// RemoteLocation
//
// Where a decoded error was made, in the process that encoded it. Printed as
// `file:line:column, in function`.
struct RemoteLocation {
  static constexpr std::string_view kSentinelFieldName = "remote_location";
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string function;

  friend bool operator==(const RemoteLocation& lhs, const RemoteLocation& rhs) noexcept = default;
  friend std::ostream& operator<<(std::ostream& out, const RemoteLocation& where) {
    out << where.file << ':' << where.line << ':' << where.column;
    if (!where.function.empty()) {
      out << ", in " << where.function;
    }
    return out;
  }
};

// RemoteError
//
// An error of a kind that Decode() cannot make again: it keeps the kind's name as the sender
// gave it, the error's text, the errors it wrapped (decoded), and the registered targets it
// matched, which it matches again by Is(). Equal to itself alone. Visit() and the verbose form
// give it under its kind's name.
class RemoteError final : public ErrorKind<RemoteError> {
 public:
  static constexpr std::string_view kSentinelKindName = "sentinel::v1::RemoteError";
  static constexpr bool kSentinelWrapsOnlyOlder = true;  // decoded before it
  static constexpr bool kSentinelEqualByIdentity = true;

  RemoteError(std::string kind_name, std::string text, std::vector<sentinel::Error> wrapped,
              std::vector<sentinel::Error> matches)
      : kind_name_(std::move(kind_name)),
        text_(std::move(text)),
        wrapped_(std::move(wrapped)),
        matches_(std::move(matches)) {
    refs_.reserve(wrapped_.size());
    for (const sentinel::Error& err : wrapped_) {
      refs_.emplace_back(err);
    }
  }

  [[nodiscard]] std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return refs_; }
  // True for a target equal to one of the registered targets that the error matched.
  [[nodiscard]] bool Is(const ErrorValue& target) const noexcept override {
    for (const sentinel::Error& matched : matches_) {
      if (&*matched == &target || target.Equals(*matched)) {
        return true;
      }
    }
    return false;
  }

  // The name of the error's kind, where it was encoded.
  [[nodiscard]] std::string_view KindName() const noexcept { return kind_name_; }
  // The registered targets it matched, where it was encoded, that are registered here.
  [[nodiscard]] std::span<const sentinel::Error> Matched() const noexcept { return matches_; }

 private:
  std::string kind_name_;
  std::string text_;
  std::vector<sentinel::Error> wrapped_;
  std::vector<ErrorRef> refs_;
  std::vector<sentinel::Error> matches_;
};

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_ENCODING_H_
