// Formats an error with fmt and converts it to JSON through the installed adapters, and says
// whether each gave what it should.
#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <sentinel/fmt.h>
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
  std::printf("fmt: %s, json: %s\n", formatted ? "yes" : "no", converted ? "yes" : "no");
  return formatted && converted ? 0 : 1;
}
