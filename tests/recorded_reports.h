// What the library reports while a test runs, recorded instead of written out and aborted on, so
// that a test can check each report it expects and that no other came.

#ifndef SENTINEL_MATCH_TESTS_RECORDED_REPORTS_H_
#define SENTINEL_MATCH_TESTS_RECORDED_REPORTS_H_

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

// Records the reports made while it lives, on any thread but one at a time; one at a time.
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
  std::vector<Report> Take() { return std::exchange(reports_, {}); }

 private:
  static void Record(sentinel::Misuse misuse, const sentinel::Error& err) noexcept {
    current->reports_.push_back({misuse, sentinel::Verbose(err).Text()});
  }

  inline static RecordedReports* current = nullptr;
  sentinel::UncheckedErrorHandler previous_;
  std::vector<Report> reports_;
};

}  // namespace test_reports

#endif  // SENTINEL_MATCH_TESTS_RECORDED_REPORTS_H_
