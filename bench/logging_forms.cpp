// Runs one cell of the logging forms' benchmark, so that bench/logging_forms.sh can count the
// instructions of RunCalls() alone under callgrind:
//
//   logging_forms_benchmark CELL CALLS
//
// CELL is make or describe, each with -off or -on for stack traces (an error made, its text read,
// and dropped), or a form of a chain of ten errors: verbose, visit, fmt-verbose, fmt,
// attributes, json-text or nlohmann. It prints the sum of the sizes the calls gave, and fails
// where a call gave nothing.

#include <charconv>
#include <cstddef>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sentinel/fmt.h"
#include "sentinel/json.h"
#include "sentinel/owned_errors.h"
#include "sentinel/telemetry.h"
#include "sentinel/visit.h"

namespace logging_forms {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

struct Failed final : sentinel::ErrorKind<Failed> {
  explicit Failed(int failed_code) : code(failed_code) {}
  int code;
  [[nodiscard]] std::string_view Error() const noexcept override { return "failed"; }
};

[[gnu::noinline]] sentinel::Error Make(int id) { return sentinel::MakeError<Failed>(id); }
[[gnu::noinline]] sentinel::Error DescribeConstant(int id) {
  return sentinel::Describe(kNotFound, id % 2 == 0 ? "no user with an even id" : "no user");
}

// A failure as a program logs it: a text made at run time, under nine levels of context.
sentinel::Error Chain(int id) {
  sentinel::Error err = sentinel::Describe(kNotFound, "user " + std::to_string(id));
  for (int level = 1; level < 10; ++level) {
    err = sentinel::Wrap(std::move(err), "level " + std::to_string(level));
  }
  return err;
}

std::size_t Form(std::string_view cell, const sentinel::Error& err) {
  if (cell == "verbose") {
    return sentinel::Verbose(err).Text().size();
  }
  if (cell == "visit") {
    std::size_t read = 0;
    sentinel::Visit(err, [&read](const sentinel::VisitedError& e) { read += e.text.size(); });
    return read;
  }
  if (cell == "fmt-verbose") {
    return fmt::format("{:v}", err).size();
  }
  if (cell == "fmt") {
    return fmt::format("{}", err).size();
  }
  if (cell == "attributes") {
    return sentinel::ExceptionAttributes(err).size();
  }
  if (cell == "json-text") {
    return sentinel::JsonText(err).size();
  }
  if (cell == "nlohmann") {
    return nlohmann::json(err).dump().size();
  }
  return 0;
}

// What callgrind counts: everything from here down.
[[gnu::noinline]] std::size_t RunCalls(std::string_view cell, int count,
                                       const sentinel::Error& chain) {
  std::size_t sum = 0;
  for (int call = 0; call < count; ++call) {
    if (cell == "make-off" || cell == "make-on") {
      sum += Make(call)->Error().size();
    } else if (cell == "describe-off" || cell == "describe-on") {
      sum += DescribeConstant(call)->Error().size();
    } else {
      const std::size_t size = Form(cell, chain);
      if (size == 0) {
        return 0;
      }
      sum += size;
    }
  }
  return sum;
}

}  // namespace logging_forms

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  int count = 0;
  const std::string_view calls = args.size() == 3 ? args[2] : "";
  if (args.size() != 3 ||
      std::from_chars(calls.data(), calls.data() + calls.size(), count).ec != std::errc() ||
      count < 1) {
    std::cerr << "usage: logging_forms_benchmark CELL CALLS\n";
    return 2;
  }
  const std::string_view cell = args[1];
  static_cast<void>(sentinel::CaptureStackTraces(cell.ends_with("-on")));
  const sentinel::Error chain = logging_forms::Chain(argc);
  const std::size_t sum = logging_forms::RunCalls(cell, count, chain);
  std::cout << sum << '\n';
  return sum > 0 ? 0 : 1;
}
