/*
 * Puts pairs of errors through Matches() in two tables, one pinning the verdict and the other the
 * work done to reach it. The first table covers empty handles, equality, Is() and comparison of
 * texts. The second uses errors that count the calls made on them through counters kept outside,
 * which are cleared before each row and read straight after its match. In both, the errors are
 * locals declared ahead of the table whose rows name them.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "sentinel/sentinel_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrorRef;
using sentinel::ErrTest;
using sentinel::Matches;
using sentinel::SentinelError;
using test_kinds::Calls;
using test_kinds::CountingError;
using test_kinds::MatchCase;
using test_kinds::OpaqueError;
using test_kinds::PlainError;
using test_kinds::VerdictError;

// A text equal to "Wrong ID" that is built at run time, in storage of its own.
std::string RunTimeWrongId() {
  std::string text = "Wrong";
  text += " ID";
  return text;
}

TEST(MatchesTest, FollowsTheRulesInOrder) {
  // Kept in a named local so that the text lives as long as the error built from it.
  const std::string run_time_text = RunTimeWrongId();
  const SentinelError made_at_run_time{run_time_text};
  const SentinelError lower_case{"wrong id"};
  const SentinelError first_five_bytes{"Wrong"};
  const SentinelError trailing_space{"Wrong ID "};
  const SentinelError empty_text{""};
  const SentinelError another_empty_text{""};
  // The length of 3 is needed: built from the pointer alone, each view would stop at the NUL, both
  // texts would be "a", and the row expecting no match would fail.
  const SentinelError nul_b{std::string_view("a\0b", 3)};
  const SentinelError nul_c{std::string_view("a\0c", 3)};
  // Two objects with one text, so that their match shows equality of values rather than of
  // addresses.
  const PlainError plain_wrong_id{"Wrong ID"};
  const PlainError another_plain_wrong_id{"Wrong ID"};
  const PlainError plain_empty{""};
  const OpaqueError opaque_wrong_id{"Wrong ID"};
  const VerdictError says_yes{"Wrong ID", true};
  const VerdictError says_no{"Wrong ID", false};
  const VerdictError another_says_no{"Wrong ID", false};
  const VerdictError says_yes_other_text{"something else", true};

  // Each row gives the examined error, then the target, and swapping them can change the verdict:
  // ErrId matches plain_wrong_id through its own Is(), while plain_wrong_id does not match ErrId,
  // as the kinds differ and the target's Is() is not consulted.
  const auto cases = std::to_array<MatchCase>({
      // Rule 1: an empty handle matches only an empty handle.
      {"empty, empty", {}, {}, true},
      {"empty, ErrId", {}, ErrId, false},
      {"ErrId, empty", ErrId, {}, false},
      // Rule 2: equal values of the same kind.
      {"ErrId, ErrId", ErrId, ErrId, true},
      {"ErrTest, ErrTest", ErrTest, ErrTest, true},
      {"made at run time, ErrId", made_at_run_time, ErrId, true},
      {"ErrId, made at run time", ErrId, made_at_run_time, true},
      {"plain, equal plain", plain_wrong_id, another_plain_wrong_id, true},
      {"equality before a declining Is", says_no, another_says_no, true},
      {"no equality: not even itself", opaque_wrong_id, opaque_wrong_id, false},
      {"other kind, same text, no Is", plain_wrong_id, ErrId, false},
      // Rule 3: the examined error's Is, by text for a SentinelError.
      {"ErrId, ErrTest", ErrId, ErrTest, false},
      {"ErrTest, ErrId", ErrTest, ErrId, false},
      {"ErrId, plain with its text", ErrId, plain_wrong_id, true},
      {"ErrId, no equality with its text", ErrId, opaque_wrong_id, true},
      {"own Is says yes", says_yes, ErrId, true},
      {"own Is says no although ErrId would", says_no, ErrId, false},
      {"own Is says yes whatever the text", says_yes_other_text, ErrTest, true},
      {"the target's Is is never asked", ErrTest, says_yes, false},
      // Texts are compared byte for byte, as they stand.
      {"lower case, ErrId", lower_case, ErrId, false},
      {"ErrId, lower case", ErrId, lower_case, false},
      {"first five bytes, ErrId", first_five_bytes, ErrId, false},
      {"ErrId, first five bytes", ErrId, first_five_bytes, false},
      {"trailing space, ErrId", trailing_space, ErrId, false},
      {"bytes after a NUL count", nul_b, nul_c, false},
      {"empty text, empty text", empty_text, another_empty_text, true},
      {"empty text, other kind with empty text", empty_text, plain_empty, true},
      {"empty text, ErrId", empty_text, ErrId, false},
      {"ErrId, empty text", ErrId, empty_text, false},
  });
  for (const MatchCase& c : cases) {
    EXPECT_EQ(Matches(c.err, c.target), c.expected) << c.name;
  }
}

// What one match asked of the examined error and of the target, which are CountingErrors.
struct Asked {
  int examined_error;
  int examined_is;
  int target_error;
  int target_is;
  // Summed over both sides, so a row does not depend on which operand records the comparison.
  int equality;  // of either

  friend bool operator==(const Asked&, const Asked&) = default;
  // GoogleTest prints a failed comparison through this operator; without it the counts would
  // appear as raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Asked& asked) {
    return out << "{examined: error " << asked.examined_error << ", is " << asked.examined_is
               << "; target: error " << asked.target_error << ", is " << asked.target_is
               << "; equality " << asked.equality << "}";
  }
};

// What one match asks of the errors involved: rule 1 decides without asking anything, equality
// decides without Is(), and Is() is asked once, of the examined error only, which asks the
// target's text once.
TEST(MatchesTest, AsksOnlyWhatTheRulesNeed) {
  Calls examined_calls;
  // Shared by four targets, which stays unambiguous because no row uses more than one of them.
  Calls target_calls;
  const CountingError examined{"Wrong ID", examined_calls};
  const CountingError equal_target{"Wrong ID", target_calls};
  const CountingError unequal_target{"Wrong Test", target_calls};
  const CountingError lower_case_target{"wrong id", target_calls};
  const CountingError empty_text_target{"", target_calls};

  struct CallCase {
    const char* name;
    ErrorRef err;
    ErrorRef target;
    bool expected;
    Asked asked;
  };
  // In the unequal row, equality is tried once and fails, then the examined error's Is() runs once
  // and reads the target's text once, giving {0, 1, 1, 0, 1}. ErrId counts nothing, so the zeros
  // for the examined error in its rows say nothing about its own calls.
  const auto cases = std::to_array<CallCase>({
      {"empty target", examined, {}, false, {0, 0, 0, 0, 0}},
      {"empty examined error", {}, examined, false, {0, 0, 0, 0, 0}},
      {"equal: equality decides", examined, equal_target, true, {0, 0, 0, 0, 1}},
      {"unequal: Is() once", examined, unequal_target, false, {0, 1, 1, 0, 1}},
      {"ErrId, same text", ErrId, equal_target, true, {0, 0, 1, 0, 0}},
      {"ErrId, longer text", ErrId, unequal_target, false, {0, 0, 1, 0, 0}},
      {"ErrId, text in lower case", ErrId, lower_case_target, false, {0, 0, 1, 0, 0}},
      {"ErrId, empty text", ErrId, empty_text_target, false, {0, 0, 1, 0, 0}},
  });
  for (const CallCase& c : cases) {
    // Without this reset counts would pile up: the unequal row would report an equality count of
    // 2, one of them left from the row before.
    examined_calls = {};
    target_calls = {};
    EXPECT_EQ(Matches(c.err, c.target), c.expected) << c.name;
    // Filled by position, so the order here must follow the members of Asked.
    const Asked asked{examined_calls.error, examined_calls.is, target_calls.error, target_calls.is,
                      examined_calls.equality + target_calls.equality};
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

}  // namespace
