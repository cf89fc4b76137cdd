// A libFuzzer target: every input is decoded. Bytes that are no encoding must give
// kMalformedEncoding, with a text that says so; anything decoded must print, and encode to bytes
// that decode to the same text and encode to the same bytes again. The input is also read as a
// status's details, which must give an error whatever they hold.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "sentinel/encoding.h"
#include "sentinel/owned_errors.h"
#include "sentinel/status.h"
#include "sentinel/system_errors.h"
#include "sentinel/visit.h"

namespace {

inline constexpr sentinel::SentinelError kNotFound{"not found"};
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};

struct UserId {
  int value = 0;
  friend std::ostream& operator<<(std::ostream& out, const UserId& id) { return out << id.value; }
};

void Fail(std::string_view what, const sentinel::Error& err) {
  const std::string report = std::string(what) + "\n" + sentinel::Verbose(err).Text() + "\n";
  static_cast<void>(std::fputs(report.c_str(), stderr));
  std::abort();
}

}  // namespace

template <>
struct sentinel::Codec<UserId> {
  static void Encode(std::string& out, const UserId& id) { out += std::to_string(id.value); }
  static std::optional<UserId> Decode(std::string_view bytes) {
    UserId id;
    const auto [end, problem] =
        std::from_chars(bytes.data(), bytes.data() + bytes.size(), id.value);
    if (problem != std::errc{} || end != bytes.data() + bytes.size()) {
      return std::nullopt;
    }
    return id;
  }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = sentinel::RegisterTargets({kNotFound, kNoSuchFile}) &&
                                 sentinel::RegisterValue<UserId>("fuzz.UserId");
  static_cast<void>(registered);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the bytes, as characters
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!sentinel::FromStatus(sentinel::StatusCode::kNotFound, "details", bytes)) {
    Fail("a status's details gave no error", {});
  }
  const sentinel::Error err = sentinel::Decode(bytes);
  static_cast<void>(sentinel::Verbose(err).Text());
  static_cast<void>(sentinel::JsonText(err));
  if (sentinel::Matches(err, sentinel::kMalformedEncoding) &&
      err->Error().starts_with("malformed error encoding: ")) {
    return 0;
  }
  const std::string encoded = sentinel::Encode(err);
  const sentinel::Error again = sentinel::Decode(encoded);
  if (!err != !again || (err && again->Error() != err->Error())) {
    Fail("decoded again, the error is another", err);
  }
  if (sentinel::Encode(again) != encoded) {
    Fail("encoded again, the bytes are others", err);
  }
  return 0;
}
