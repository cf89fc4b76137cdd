// A program whose translation units are built checked and unchecked: this one unchecked, the
// other checked. What checked code makes must be looked at, by code of either kind, and keeps
// that mark as unchecked code passes it on; what unchecked code makes is never reported.

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "checked_mixing.h"
#include "recorded_reports.h"
#include "sentinel/owned_errors.h"
#include "test_kinds.h"

static_assert(SENTINEL_CHECKED == 0, "this half is built unchecked");

namespace {

using sentinel::Error;
using test_reports::RecordedReports;

// Each of the ways the two kinds of code meet, and how many reports it makes.
void MadeThereLookedAtHere() { EXPECT_TRUE(checked_part::Made()); }
void MadeThereDroppedHereUnread() { const Error unread = checked_part::Made(); }
void MadeThereLookedAtThereDroppedHere() {
  const Error err = checked_part::Made();
  EXPECT_TRUE(checked_part::LookedAt(err));
}
void MadeTherePassedOnHereDroppedUnread() {
  const Error passed = sentinel::Fail(checked_part::Made());
}
void MadeTherePassedOnHereLookedAt() { EXPECT_TRUE(Error(sentinel::Fail(checked_part::Made()))); }
void MadeHereDroppedThereUnread() {
  checked_part::Dropped(sentinel::MakeError<test_kinds::Coded>(2));
}
void MadeHereWrappedThereDroppedUnread() {
  const Error unread = checked_part::Wrapped(sentinel::MakeError<test_kinds::Coded>(3));
}
void MadeHereWrappedThereLookedAtHere() {
  const Error err = checked_part::Wrapped(sentinel::MakeError<test_kinds::Coded>(4));
  EXPECT_EQ(err->Error(), "there: coded");
}

TEST(CheckedMixingTest, WhatCheckedCodeMakesIsLookedAtByEither) {
  ASSERT_TRUE(checked_part::BuiltChecked());
  struct Case {
    const char* name;
    void (*run)();
    std::size_t reports;
  };
  const auto cases = std::to_array<Case>({
      {"made checked, looked at here", MadeThereLookedAtHere, 0},
      {"made checked, dropped here unread", MadeThereDroppedHereUnread, 1},
      {"made checked, looked at there, dropped here", MadeThereLookedAtThereDroppedHere, 0},
      {"made checked, passed on here with Fail, dropped unread", MadeTherePassedOnHereDroppedUnread,
       1},
      {"made checked, passed on here with Fail, looked at", MadeTherePassedOnHereLookedAt, 0},
      {"made here, dropped there unread", MadeHereDroppedThereUnread, 0},
      {"made here, wrapped there, dropped unread", MadeHereWrappedThereDroppedUnread, 1},
      {"made here, wrapped there, looked at here", MadeHereWrappedThereLookedAtHere, 0},
  });
  for (const Case& c : cases) {
    RecordedReports recorded;
    c.run();
    EXPECT_EQ(recorded.Take().size(), c.reports) << c.name;
  }
}

}  // namespace
