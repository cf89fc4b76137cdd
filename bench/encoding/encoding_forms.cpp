// Runs one cell of the encoding benchmark, so that bench/encoding_forms.sh can count the
// instructions and allocations of RunCalls() alone under callgrind:
//
//   encoding_forms_benchmark CELL CALLS
//
// The failure is a chain of ten errors with two fields, as a service has it: a Describe of a
// sentinel with a text made at run time, a user id and a file name attached, under nine levels of
// context. CELL is one of
//   encode, decode          Encode() of it, and Decode() of those bytes with the id and the text
//                           read back;
//   proto-same, proto-same-parse
//                           a google.rpc.Status with an ErrorInfo detail that carries the same
//                           content (the text, the reason, the two fields, and each error's kind,
//                           own text and location as metadata), built from values in hand and
//                           serialized, and parsed with the id and the text read back;
//   proto-fields, proto-fields-parse
//                           the same with the text, the reason and the two fields alone, as
//                           services mostly send them.
// It prints the sum of the sizes the calls gave, and fails where a call gave nothing.

#include <charconv>
#include <cstddef>
#include <iostream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "rpc_status.pb.h"
#include "sentinel/encoding.h"
#include "sentinel/error_data.h"
#include "sentinel/owned_errors.h"
#include "sentinel/visit.h"

namespace encoding_forms {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

struct UserId {
  static constexpr std::string_view kSentinelFieldName = "user_id";
  int value = 0;
  friend std::ostream& operator<<(std::ostream& out, const UserId& id) { return out << id.value; }
};

}  // namespace encoding_forms

template <>
struct sentinel::Codec<encoding_forms::UserId> {
  static void Encode(std::string& out, const encoding_forms::UserId& id) {
    out += std::to_string(id.value);
  }
  static std::optional<encoding_forms::UserId> Decode(std::string_view bytes) {
    encoding_forms::UserId id;
    const char* const end = bytes.data() + bytes.size();
    const auto [stop, problem] = std::from_chars(bytes.data(), end, id.value);
    if (problem != std::errc{} || stop != end) {
      return std::nullopt;
    }
    return id;
  }
};

namespace encoding_forms {

sentinel::Error Chain(int id) {
  sentinel::Error err = sentinel::Attach(
      sentinel::Attach(sentinel::Describe(kNotFound, "user " + std::to_string(id) + " not found"),
                       UserId{id}),
      sentinel::FileName{"/etc/users"});
  for (int level = 1; level < 10; ++level) {
    err = sentinel::Wrap(std::move(err), "level " + std::to_string(level));
  }
  return err;
}

// What a program that sends protobuf has in hand: the values, as strings.
struct Content {
  std::string text;
  std::string reason;
  std::string user_id;
  std::string file;
  std::vector<std::pair<std::string, std::string>> errors;  // each error's metadata
};

Content ContentOf(const sentinel::Error& err) {
  Content content{std::string(err->Error()), "not found", "", "", {}};
  sentinel::Visit(err, [&content](const sentinel::VisitedError& e) {
    const std::string key = "error." + std::to_string(e.index) + ".";
    content.errors.emplace_back(key + "kind", e.kind);
    content.errors.emplace_back(key + "text", e.text);
    if (e.location != nullptr) {
      content.errors.emplace_back(key + "location", std::string(e.location->FileName()) + ":" +
                                                        std::to_string(e.location->Line()) +
                                                        ", in " + e.location->FunctionName());
    }
    for (const sentinel::Field& field : e.fields) {
      (field.name == "user_id" ? content.user_id : content.file) = field.text;
    }
  });
  return content;
}

std::string ProtoOf(const Content& content, bool same) {
  google::rpc::ErrorInfo info;
  info.set_reason(content.reason);
  info.set_domain("sentinel");
  auto& metadata = *info.mutable_metadata();
  metadata["user_id"] = content.user_id;
  metadata["file"] = content.file;
  if (same) {
    for (const auto& [key, value] : content.errors) {
      metadata[key] = value;
    }
  }
  google::rpc::Status status;
  status.set_code(5);
  status.set_message(content.text);
  status.add_details()->PackFrom(info);
  return status.SerializeAsString();
}

std::size_t ParsedProto(const std::string& bytes) {
  google::rpc::Status status;
  google::rpc::ErrorInfo info;
  if (!status.ParseFromString(bytes) || status.details_size() != 1 ||
      !status.details(0).UnpackTo(&info)) {
    return 0;
  }
  const std::optional<encoding_forms::UserId> id =
      sentinel::Codec<UserId>::Decode(info.metadata().at("user_id"));
  return id ? status.message().size() + static_cast<std::size_t>(id->value) : 0;
}

std::size_t Decoded(const std::string& bytes) {
  const sentinel::Error err = sentinel::Decode(bytes);
  const auto* const id = sentinel::Find<UserId>(err);
  return id != nullptr ? err->Error().size() + static_cast<std::size_t>(id->value) : 0;
}

// What callgrind counts: everything from here down.
[[gnu::noinline]] std::size_t RunCalls(std::string_view cell, int count,
                                       const sentinel::Error& chain, const Content& content,
                                       const std::string& bytes) {
  std::size_t sum = 0;
  for (int call = 0; call < count; ++call) {
    std::size_t size = 0;
    if (cell == "encode") {
      size = sentinel::Encode(chain).size();
    } else if (cell == "decode") {
      size = Decoded(bytes);
    } else if (cell == "proto-same" || cell == "proto-fields") {
      size = ProtoOf(content, cell == "proto-same").size();
    } else if (cell == "proto-same-parse" || cell == "proto-fields-parse") {
      size = ParsedProto(bytes);
    }
    if (size == 0) {
      return 0;
    }
    sum += size;
  }
  return sum;
}

}  // namespace encoding_forms

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  int count = 0;
  const std::string_view calls = args.size() == 3 ? args[2] : "";
  if (args.size() != 3 ||
      std::from_chars(calls.data(), calls.data() + calls.size(), count).ec != std::errc() ||
      count < 1) {
    std::cerr << "usage: encoding_forms_benchmark CELL CALLS\n";
    return 2;
  }
  const std::string_view cell = args[1];
  static_cast<void>(sentinel::RegisterTarget(encoding_forms::kNotFound));
  static_cast<void>(sentinel::RegisterValue<encoding_forms::UserId>("bench.UserId"));
  const sentinel::Error chain = encoding_forms::Chain(argc + 4);  // user 7, known only at run time
  const encoding_forms::Content content = encoding_forms::ContentOf(chain);
  std::string bytes = sentinel::Encode(chain);
  if (cell.starts_with("proto-")) {
    bytes = encoding_forms::ProtoOf(content, cell.starts_with("proto-same"));
  }
  std::cerr << cell << ": " << bytes.size() << " bytes\n";
  const std::size_t sum = encoding_forms::RunCalls(cell, count, chain, content, bytes);
  std::cout << sum << '\n';
  return sum > 0 ? 0 : 1;
}
