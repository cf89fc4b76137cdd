// Runs one cell of the logging forms' benchmark, so that bench/logging_forms.sh can count the
// instructions of RunCalls() alone under callgrind:
//
//   logging_forms_benchmark CELL CALLS
//
// CELL is make or describe, each with -off or -on for stack traces (an error made, its text read,
// and dropped), or a form of a chain of ten errors: verbose, visit, fmt-verbose, fmt,
// attributes, json-text or nlohmann. It prints the sum of the sizes the calls gave, and fails
// where a call gave nothing.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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
  if (argc != 3) {
    std::fputs("usage: logging_forms_benchmark CELL CALLS\n", stderr);
    return 2;
  }
  const std::string_view cell = argv[1];
  const int count = std::atoi(argv[2]);
  sentinel::CaptureStackTraces(cell.ends_with("-on"));
  const sentinel::Error chain = logging_forms::Chain(argc);
  const std::size_t sum = logging_forms::RunCalls(cell, count, chain);
  std::printf("%zu\n", sum);
  return sum > 0 ? 0 : 1;
}
