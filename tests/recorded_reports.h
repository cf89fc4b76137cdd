// What the library reports while a test runs, recorded instead of written out and aborted on, so
// that a test can check each report it expects and that no other came.

#ifndef SENTINEL_MATCH_TESTS_RECORDED_REPORTS_H_
#define SENTINEL_MATCH_TESTS_RECORDED_REPORTS_H_

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sentinel/owned_errors.h"

namespace test_reports {

// One report: what went wrong, and the error's verbose form.
struct Report {
  sentinel::Misuse misuse;
  std::string verbose;
};

// Records the reports made while it lives, on any thread; one recorder at a time.
class RecordedReports {
 public:
  RecordedReports() noexcept : previous_(sentinel::SetUncheckedErrorHandler(&Record)) {
    current = this;
  }
  RecordedReports(const RecordedReports&) = delete;
  RecordedReports& operator=(const RecordedReports&) = delete;
  RecordedReports(RecordedReports&&) = delete;
  RecordedReports& operator=(RecordedReports&&) = delete;
  ~RecordedReports() {
    sentinel::SetUncheckedErrorHandler(previous_);
    current = nullptr;
  }

  // The reports made since the last Take(), which it forgets.
  std::vector<Report> Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(reports_, {});
  }

 private:
  static void Record(sentinel::Misuse misuse, const sentinel::Error& err) noexcept {
    Report report{misuse, sentinel::Verbose(err).Text()};
    const std::lock_guard<std::mutex> lock(current->mutex_);
    current->reports_.push_back(std::move(report));
  }

  inline static RecordedReports* current = nullptr;
  sentinel::UncheckedErrorHandler previous_;
  std::mutex mutex_;
  std::vector<Report> reports_;
};

}  // namespace test_reports

#endif  // SENTINEL_MATCH_TESTS_RECORDED_REPORTS_H_
