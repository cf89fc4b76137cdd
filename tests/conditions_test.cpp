// Kinds that declare what they count as, errors that describe a condition, system errors matched
// against portable conditions, and deciding among several conditions in one search.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "sentinel/system_errors.h"
#include "test_kinds.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

using sentinel::Error;
using sentinel::ErrorRef;
using sentinel::Matches;

// These are constexpr at namespace scope because the kinds below name some of them as template
// arguments and the static_asserts evaluate them.
inline constexpr sentinel::SentinelError kNotFound{"not found"};
inline constexpr sentinel::SentinelError kExpired{"expired"};
inline constexpr sentinel::SentinelError kBusy{"busy"};
inline constexpr sentinel::SentinelError kRetry{"retry"};
inline constexpr sentinel::SentinelError kBadInput{"bad input"};
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
inline constexpr sentinel::Condition kPermissionDenied{std::errc::permission_denied};
inline constexpr sentinel::Condition kFileExists{std::errc::file_exists};

// A kind that counts as one condition, and says nothing else.
class NoSuchUser final : public sentinel::ErrorKind<NoSuchUser, kNotFound> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override {
    return "no such user";
  }
};

// A kind that counts as two.
class SessionGone final : public sentinel::ErrorKind<SessionGone, kNotFound, kExpired> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "gone"; }
};

// A kind that counts as one, and whose own Is() claims another.
class Locked final : public sentinel::ErrorKind<Locked, kBusy> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "locked"; }
  [[nodiscard]] constexpr bool Is(const sentinel::ErrorValue& target) const noexcept override {
    // Only kRetry is answered here. kBusy comes from the template argument, so the kind shows that
    // an Is() of its own adds to the declared list and doesn't replace it.
    return target.Equals(kRetry);
  }
};

// A kind that counts as a portable condition.
class MissingConfig final : public sentinel::ErrorKind<MissingConfig, kNoSuchFile> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "no config"; }
};

constexpr NoSuchUser kNoSuchUser{};
constexpr SessionGone kSessionGone{};
constexpr Locked kLocked{};
constexpr MissingConfig kMissingConfig{};

// Declared conditions are decided while compiling too.
static_assert(Matches(kNoSuchUser, kNotFound));
// The declaration belongs to NoSuchUser, and kNotFound knows nothing of it, so swapping the
// arguments turns the answer to false.
static_assert(!Matches(kNotFound, kNoSuchUser));
static_assert(Matches(kMissingConfig, kNoSuchFile));
// The kind itself, the first template argument, is not in the list: only kNotFound and kExpired
// are counted.
static_assert(kSessionGone.KindInfo().counts_as.size() == 2);
static_assert(sentinel::ErrId.KindInfo().counts_as.empty());
static_assert(sentinel::ErrorKindType<NoSuchUser> && !sentinel::ErrorKindType<int>);

TEST(ConditionsTest, KindsCountAsTheErrorsTheyDeclare) {
  // Joined at run time so that the characters lie elsewhere than the literal in kNotFound.
  // Matching that compared addresses instead of values would fail the "made at run time" row.
  const std::string run_time_text = std::string("not ") + "found";
  const sentinel::SentinelError made_not_found{run_time_text};
  const sentinel::Condition made_no_such_file{std::errc::no_such_file_or_directory};
  const Error wrapped = sentinel::Wrap(NoSuchUser{}, "user 7");
  // The same text that NoSuchUser::Error() returns. Matching by text alone would wrongly accept
  // it, which the last row rules out.
  const sentinel::SentinelError its_own_text{"no such user"};

  // Each row gives a name for the failure message, the error, the target and the expected answer.
  // For kLocked against kNotFound, the declared list holds only kBusy and Is() accepts only
  // kRetry, so neither route matches.
  const auto cases = std::to_array<test_kinds::MatchCase>({
      {"declared", kNoSuchUser, kNotFound, true},
      {"declared, equal but made at run time", kNoSuchUser, made_not_found, true},
      {"not declared", kNoSuchUser, kExpired, false},
      {"matching is directional", kNotFound, kNoSuchUser, false},
      {"the first of two declared", kSessionGone, kNotFound, true},
      {"the second of two declared", kSessionGone, kExpired, true},
      {"declared, with an Is of its own", kLocked, kBusy, true},
      {"its own Is still counts", kLocked, kRetry, true},
      {"neither declared nor claimed", kLocked, kNotFound, false},
      {"a declared Condition", kMissingConfig, kNoSuchFile, true},
      {"a declared Condition, made at run time", kMissingConfig, made_no_such_file, true},
      {"another Condition", kMissingConfig, kPermissionDenied, false},
      {"through a wrap", wrapped, kNotFound, true},
      {"a sentinel with the kind's own text is not declared", kNoSuchUser, its_own_text, false},
  });
  for (const test_kinds::MatchCase& c : cases) {
    EXPECT_EQ(Matches(c.err, c.target), c.expected) << c.name;
  }
}

TEST(ConditionsTest, DescribeGivesItsTextAndWrapsTheCondition) {
  const Error described = sentinel::Describe(kBadInput, "bad user id \"abc\"");
  EXPECT_EQ(described->Error(), "bad user id \"abc\"");
  EXPECT_TRUE(Matches(described, kBadInput));
  EXPECT_FALSE(Matches(described, kNotFound));
  // Compares addresses, so Find has to reach the constant itself through the description, not an
  // equal copy.
  EXPECT_EQ(sentinel::Find<sentinel::SentinelError>(described), &kBadInput);

  const Error described_kind = sentinel::Describe(NoSuchUser{}, "user 12 was deleted");
  // This takes two steps: the description leads to the NoSuchUser it wraps, and that kind's
  // declared list leads to kNotFound, which is not itself in the chain.
  EXPECT_TRUE(Matches(described_kind, kNotFound));
  // The NoSuchUser was a temporary, so there is no address to compare with and only its presence
  // is checked.
  EXPECT_NE(sentinel::Find<NoSuchUser>(described_kind), nullptr);

  // Describing no error stays no error, so adding text can't turn a success into a failure. An
  // empty text, in contrast, still makes an error, as the next line shows.
  EXPECT_FALSE(sentinel::Describe(Error{}, "nothing went wrong"));
  EXPECT_EQ(sentinel::Describe(kBadInput, "")->Error(), "");
}

TEST(ConditionsTest, ErrnoMatchesThePortableConditions) {
  const Error no_entry = sentinel::FromErrno(ENOENT);
  EXPECT_EQ(no_entry->Error(), std::generic_category().message(ENOENT));
  EXPECT_TRUE(Matches(no_entry, kNoSuchFile));
  EXPECT_FALSE(Matches(no_entry, kPermissionDenied));
  EXPECT_TRUE(Matches(sentinel::FromErrno(EACCES), kPermissionDenied));
  EXPECT_TRUE(Matches(sentinel::FromErrno(EEXIST), kFileExists));
  EXPECT_TRUE(Matches(no_entry, sentinel::FromErrno(ENOENT)));  // equal codes
  EXPECT_FALSE(sentinel::FromErrno(0));

  const Error from_code =
      sentinel::FromErrorCode(std::make_error_code(std::errc::permission_denied));
  EXPECT_TRUE(Matches(from_code, kPermissionDenied));
  const Error opening = sentinel::Wrap(from_code, "opening");
  const auto* code = sentinel::Find<sentinel::CodeError>(opening);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->Code(), std::errc::permission_denied);
  EXPECT_FALSE(sentinel::FromErrorCode(std::error_code{}));

  EXPECT_EQ(kNoSuchFile.Error(), "no such file or directory");
  EXPECT_EQ(sentinel::Condition{std::errc::io_error}.Error(), "I/O error");
  EXPECT_EQ(sentinel::Wrap(kNoSuchFile, "/x.conf")->Error(), "/x.conf: no such file or directory");
}

// Each condition's text is found by its value: the first name that the table gives for it, so
// that conditions that share a value on a platform share a text; and a value that no condition
// has is "an error condition".
TEST(ConditionsTest, EachConditionHasTheTextOfTheFirstNameForItsValue) {
  for (std::size_t i = 0; i < sentinel::internal::kErrcTexts.size(); ++i) {
    const sentinel::internal::ErrcText& entry = sentinel::internal::kErrcTexts.at(i);
    std::string_view first = entry.text;
    for (std::size_t j = 0; j < i; ++j) {
      if (sentinel::internal::kErrcTexts.at(j).condition == entry.condition) {
        first = sentinel::internal::kErrcTexts.at(j).text;
        break;
      }
    }
    EXPECT_EQ(sentinel::Condition{entry.condition}.Error(), first) << entry.text;
  }
  static_assert(sentinel::Condition{std::errc::permission_denied}.Error() == "permission denied");
  EXPECT_EQ(sentinel::Condition{static_cast<std::errc>(-1)}.Error(), "an error condition");
  EXPECT_EQ(sentinel::Condition{static_cast<std::errc>(100000)}.Error(), "an error condition");
  EXPECT_EQ(sentinel::Condition{static_cast<std::errc>(0)}.Error(), "an error condition");
}

#if defined(_WIN32)
TEST(ConditionsTest, Win32CodesMatchThePortableConditions) {
  struct Win32Case {
    DWORD code;
    const sentinel::Condition* condition;
  };
  const auto cases = std::to_array<Win32Case>({
      {ERROR_FILE_NOT_FOUND, &kNoSuchFile},
      {ERROR_PATH_NOT_FOUND, &kNoSuchFile},
      {ERROR_ACCESS_DENIED, &kPermissionDenied},
      {ERROR_FILE_EXISTS, &kFileExists},
      {ERROR_ALREADY_EXISTS, &kFileExists},
  });
  for (const Win32Case& c : cases) {
    SetLastError(c.code);
    const Error err = sentinel::FromLastError();
    EXPECT_TRUE(Matches(err, *c.condition)) << c.code << ": " << err;
    EXPECT_FALSE(Matches(err, kBadInput)) << c.code;
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(sentinel::FromLastError());
}
#endif

TEST(ConditionsTest, FirstMatchGivesTheFirstTargetMatched) {
  const Error wrapped = sentinel::Wrap(kSessionGone, "session 3");
  // The order matters, as the expected values below are indexes into this array. The empty target
  // comes last so that first(3) can leave it out.
  const std::array<ErrorRef, 4> targets{kBusy, kExpired, kNotFound, ErrorRef{}};
  const std::array<ErrorRef, 2> with_empty{kBusy, ErrorRef{}};

  struct FirstCase {
    const char* name = "";
    ErrorRef err;
    std::span<const ErrorRef> targets;
    // An index into `targets`, or nullopt where nothing matches. The optional keeps a match at
    // index 0 apart from no match.
    std::optional<std::size_t> expected;
  };
  // SessionGone declares kNotFound before kExpired, but the targets list kExpired at 1 and
  // kNotFound at 2, so the answer is 1. NoSuchUser counts only as kNotFound, which first(2) cuts
  // off, hence nullopt. An empty ErrorRef passes over the three real targets and matches the empty
  // one at 3.
  const auto cases = std::to_array<FirstCase>({
      {"the first in target order, not in the errors' order", wrapped, targets, 1},
      {"none", kNoSuchUser, std::span(targets).first(2), std::nullopt},
      {"the examined error itself", kLocked, targets, 0},
      {"no targets", wrapped, {}, std::nullopt},
      {"no error matches only an empty target", ErrorRef{}, targets, 3},
      {"no error, and no empty target", ErrorRef{}, std::span(targets).first(3), std::nullopt},
      {"an empty target never matches an error", kNoSuchUser, with_empty, std::nullopt},
  });
  for (const FirstCase& c : cases) {
    EXPECT_EQ(sentinel::FirstMatch(c.err, c.targets), c.expected) << c.name;
  }
}

}  // namespace
