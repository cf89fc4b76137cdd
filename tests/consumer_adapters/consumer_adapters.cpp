// Formats an error with fmt, converts it to JSON and to a gRPC status and back through the
// installed adapters, and says whether each gave what it should.
#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <grpcpp/support/status.h>
#include <sentinel/fmt.h>
#include <sentinel/grpc.h>
#include <sentinel/json.h>
#include <sentinel/owned_errors.h>
#include <nlohmann/json.hpp>

inline constexpr sentinel::SentinelError kNotFound{"not found"};

int main() {
  const sentinel::Error err = sentinel::Wrap(kNotFound, "loading");
  const bool formatted = fmt::format("{}", err) == "loading: not found" &&
                         fmt::format("{:v}", err).find("sentinel::Wrap") == 0;
  const nlohmann::json json = err;
  const bool converted =
      json["errors"].size() == 2 && json["errors"][1]["kind"] == "sentinel::SentinelError";
  sentinel::RegisterTarget(kNotFound);
  const grpc::Status status = sentinel::ToGrpcStatus(err);
  const bool sent = status.error_message() == "loading: not found" &&
                    sentinel::Matches(sentinel::FromGrpcStatus(status), kNotFound);
  std::printf("fmt: %s, json: %s, grpc: %s\n", formatted ? "yes" : "no", converted ? "yes" : "no",
              sent ? "yes" : "no");
  return formatted && converted && sent ? 0 : 1;
}
