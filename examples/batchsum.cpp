// batchsum: adds up the numbers in a batch of files, one number a line, on two threads. The files
// that fail do not stop the others: their errors are joined into one, which says what went wrong
// with each, and the summary counts them by what they count as.
//
//   batchsum FILE...  -> "total N" for the files that could be read, then, for any that failed,
//                        a summary and one line for each; status 0 when none failed, 1 when
//                        some did, 64 for no files

#include <sentinel/owned_errors.h>
#include <sentinel/system_errors.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <tl/expected.hpp>
#include <vector>

namespace {

inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
inline constexpr sentinel::SentinelError kNotANumber{"not a number"};

template <class T>
using Result = tl::expected<T, sentinel::Error>;

// The sum of the numbers in the file at `path`. A line that is no number, or one too large, makes
// std::stoll throw; the exception is caught as an error like any other.
Result<std::int64_t> SumOf(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    return sentinel::Fail(sentinel::Wrap(sentinel::FromErrno(errno), path));
  }
  std::int64_t sum = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    try {
      sum += std::stoll(line);
    } catch (const std::invalid_argument&) {
      std::string text = path;
      text.append(": line ").append(std::to_string(number)).append(": \"");
      text.append(line).append("\" is no number");
      return sentinel::Fail(sentinel::Describe(kNotANumber, text));
    } catch (...) {
      const std::string where = path + ": line " + std::to_string(number);
      return sentinel::Fail(sentinel::Wrap(sentinel::FromCurrentException(), where));
    }
  }
  return sum;
}

// One thread's share of the batch: every other file, from `first` on.
struct Share {
  std::int64_t total = 0;
  std::vector<sentinel::Error> failures;
};
Share SumEveryOther(std::span<char* const> paths, std::size_t first) {
  Share share;
  for (std::size_t i = first; i < paths.size(); i += 2) {
    if (const Result<std::int64_t> sum = SumOf(paths[i])) {
      share.total += *sum;
    } else {
      share.failures.push_back(sum.error());
    }
  }
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  const auto paths = std::span<char* const>(argv, static_cast<std::size_t>(argc)).subspan(1);
  if (paths.empty()) {
    std::cerr << "usage: batchsum FILE...\n";
    return 64;
  }
  Share second;
  std::thread other([&] { second = SumEveryOther(paths, 1); });
  const Share first = SumEveryOther(paths, 0);
  other.join();
  std::cout << "total " << first.total + second.total << '\n';

  std::vector<sentinel::Error> failures = first.failures;
  failures.insert(failures.end(), second.failures.begin(), second.failures.end());
  const sentinel::Error failed = sentinel::Join(failures);
  if (!failed) {
    return 0;
  }
  std::size_t missing = 0;
  std::size_t not_numbers = 0;
  for (const sentinel::ErrorRef err : failed->Wrapped()) {
    missing += sentinel::Matches(err, kNoSuchFile) ? 1U : 0U;
    not_numbers += sentinel::Matches(err, kNotANumber) ? 1U : 0U;
  }
  std::cerr << failures.size() << " of " << paths.size() << " files failed (" << missing
            << " missing, " << not_numbers << " with a line that is no number):\n"
            << failed << '\n';
  return 1;
}
