// Visit(): each error reached once, nearest first, with its kind, own text, fields and location;
// and AppendJsonString(), which the JSON forms quote texts with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <version>

#include <gtest/gtest.h>

#include "sentinel/error_data.h"
#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"
#include "sentinel/telemetry.h"
#include "sentinel/visit.h"
#include "test_kinds.h"

namespace visit_test {

// A value with a field name of its own, one named by a specialisation, and one with neither,
// which is named by its type.
struct UserId {
  static constexpr std::string_view kSentinelFieldName = "user_id";
  int value = 0;
  friend std::ostream& operator<<(std::ostream& out, const UserId& id) { return out << id.value; }
};
struct Elapsed {
  int milliseconds = 0;
  friend std::ostream& operator<<(std::ostream& out, const Elapsed& elapsed) {
    return out << elapsed.milliseconds << " ms";
  }
};
struct Unnamed {
  int value = 0;
};
// A value whose printing throws.
struct Throwing {
  friend std::ostream& operator<<(std::ostream& /*out*/, const Throwing& /*value*/) {
    throw std::runtime_error("no printing today");
  }
};

}  // namespace visit_test

template <>
struct sentinel::FieldName<visit_test::Elapsed> {
  static constexpr std::string_view kValue = "elapsed_ms";
};
template <>
struct sentinel::JsonForm<visit_test::Elapsed> {
  static void Write(std::string& out, const visit_test::Elapsed& elapsed) {
    sentinel::JsonForm<int>::Write(out, elapsed.milliseconds);
  }
};

namespace {

using sentinel::Error;
using sentinel::ErrorRef;
using sentinel::VisitedError;

inline constexpr sentinel::SentinelError kNotFound{"not found"};

// What one call gave, copied out of the call.
struct SeenField {
  std::string name;
  std::string text;
  std::string json;
  friend bool operator==(const SeenField&, const SeenField&) = default;
};
struct Seen {
  std::size_t index = 0;
  std::size_t parent = 0;
  std::size_t depth = 0;
  bool again = false;
  std::string kind;
  std::string text;
  std::vector<SeenField> fields;
  unsigned line = 0;  // 0 for no location
  friend bool operator==(const Seen&, const Seen&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << "{" << seen.index << " parent " << seen.parent << " depth " << seen.depth
        << (seen.again ? " again" : "") << " " << seen.kind << " \"" << seen.text << "\" line "
        << seen.line;
    for (const SeenField& field : seen.fields) {
      out << " " << field.name << "=" << field.text << "|" << field.json;
    }
    return out << "}";
  }
};

template <class Err>
std::vector<Seen> Record(const Err& err) {
  std::vector<Seen> seen;
  sentinel::Visit(err, [&](const VisitedError& e) {
    Seen one{e.index,
             e.parent,
             e.depth,
             e.reached_again,
             std::string(e.kind),
             std::string(e.text),
             {},
             e.location != nullptr ? unsigned{e.location->Line()} : 0U};
    for (const sentinel::Field& field : e.fields) {
      one.fields.push_back(
          {std::string(field.name), std::string(field.text), std::string(field.json)});
    }
    seen.push_back(std::move(one));
  });
  return seen;
}

// The line a location on `line` of this file reads as: none where std::source_location is
// missing.
unsigned Line(unsigned line) {
#if defined(__cpp_lib_source_location)
  return line;
#else
  static_cast<void>(line);
  return 0;
#endif
}

constexpr std::size_t kTop = VisitedError::kNoParent;

TEST(Visit, GivesEachErrorOfAChainWithItsAttachmentsAsFields) {
  const unsigned made = __LINE__ + 1;
  Error err = sentinel::Describe(kNotFound, "no user 7");
  err = sentinel::Attach(std::move(err), visit_test::UserId{7});
  err = sentinel::Attach(std::move(err), sentinel::Errno{13});
  const unsigned wrapped = __LINE__ + 1;
  err = sentinel::Wrap(std::move(err), "loading profile");
  err = sentinel::Attach(std::move(err), visit_test::Elapsed{250});
  err = sentinel::Attach(std::move(err), visit_test::Unnamed{1});
  err = sentinel::Attach(std::move(err), sentinel::FileName{"/etc/\"x\""});

  // Fields nearest first: the last attached is the first given. The unnamed value is named by
  // its type, and has no text or JSON form; a constant is made nowhere.
  const std::vector<Seen> expected{
      {0,
       kTop,
       0,
       false,
       "sentinel::Wrap",
       "loading profile",
       {{"file", "/etc/\"x\"", R"("/etc/\"x\"")"},
        {"visit_test::Unnamed", "", ""},
        {"elapsed_ms", "250 ms", "250"}},
       Line(wrapped)},
      {1,
       0,
       1,
       false,
       "sentinel::Describe",
       "no user 7",
       {{"errno", "13, \"Permission denied\"", "13"}, {"user_id", "7", ""}},
       Line(made)},
      {2, 1, 2, false, "sentinel::SentinelError", "not found", {}, 0},
  };
  EXPECT_EQ(Record(err), expected);
}

TEST(Visit, GivesASharedErrorOnceAndThenItsIndexWhereverItIsReachedAgain) {
  const unsigned shared_at = __LINE__ + 1;
  const Error shared = sentinel::Wrap(kNotFound, "shared");
  const unsigned joined_at = __LINE__ + 2;
  const Error join =
      sentinel::Join(sentinel::Wrap(shared, "first"), shared, sentinel::FromErrno(2));
  // The shared wrap is given whole under the first wrap, and by its index alone under the join.
  const std::vector<Seen> expected{
      {0, kTop, 0, false, "sentinel::Join", "", {}, Line(joined_at)},
      {1, 0, 1, false, "sentinel::Wrap", "first", {}, Line(joined_at)},
      {2, 1, 2, false, "sentinel::Wrap", "shared", {}, Line(shared_at)},
      {3, 2, 3, false, "sentinel::SentinelError", "not found", {}, 0},
      {2, 0, 1, true, "", "", {}, 0},
      {4,
       0,
       1,
       false,
       "sentinel::CodeError",
       std::string(sentinel::FromErrno(2)->Error()),
       {},
       Line(joined_at)},
  };
  EXPECT_EQ(Record(join), expected);
}

TEST(Visit, ReadsBorrowedErrorsAndNoErrorAtAll) {
  std::vector<Seen> seen = Record(sentinel::ErrorRef(kNotFound));
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].kind, "sentinel::SentinelError");
  EXPECT_TRUE(Record(Error()).empty());
  EXPECT_TRUE(Record(sentinel::ErrorRef()).empty());
}

TEST(Visit, ShowsAPrintingThatThrowsAndGoesOnWithTheWalk) {
  const unsigned attached = __LINE__ + 1;
  const Error err = sentinel::Attach(sentinel::Error(kNotFound), visit_test::Throwing{});
  const std::vector<Seen> seen = Record(err);
  ASSERT_EQ(seen.size(), 1U);
  ASSERT_EQ(seen[0].fields.size(), 1U);
  EXPECT_EQ(seen[0].fields[0].text, "<unprintable: no printing today>");
  // A constant records no location: the attachment's is given instead.
  EXPECT_EQ(seen[0].line, Line(attached));
}

TEST(Visit, WalksAChainOfAnyDepthWithoutTheThreadsStack) {
  Error err = kNotFound;
  constexpr std::size_t kDepth = 200'000;
  for (std::size_t i = 0; i < kDepth; ++i) {
    err = sentinel::Attach(sentinel::Wrap(std::move(err), "level"), int{1});
  }
  std::size_t count = 0;
  std::size_t deepest = 0;
  sentinel::Visit(err, [&](const VisitedError& e) {
    ++count;
    deepest = e.depth;
    EXPECT_EQ(e.fields.size(), e.depth == kDepth ? 0U : 1U);
  });
  EXPECT_EQ(count, kDepth + 1);
  EXPECT_EQ(deepest, kDepth);
}

// An attachment as an image built with older headers makes one: its hooks' kept() gives the
// cause whatever the index, and it has no field name or JSON form to give.
template <class Attachment>
constexpr sentinel::internal::OwnedKindHooks kOlderHooks{
    .where = [](const sentinel::ErrorValue& /*err*/) noexcept -> const sentinel::SourceLocation* {
      return nullptr;
    },
    .kept =
        [](const sentinel::ErrorValue& err, std::size_t /*index*/) noexcept {
          return &static_cast<const Attachment&>(err).Cause();
        },
    .write_value = [](std::ostream& out, const sentinel::ErrorValue& /*err*/) { out << "old"; }};

class OlderAttachment final : public sentinel::ErrorKind<OlderAttachment> {
 public:
  explicit OlderAttachment(sentinel::Error cause);
  [[nodiscard]] std::string_view Error() const noexcept override { return wrapped_[0]->Error(); }
  [[nodiscard]] std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return wrapped_;
  }
  [[nodiscard]] const sentinel::Error& Cause() const noexcept { return cause_; }
  static constexpr const sentinel::internal::OwnedKindHooks* SentinelOwnedHooks() noexcept {
    return &kOlderHooks<OlderAttachment>;
  }

 private:
  sentinel::Error cause_;
  std::array<sentinel::ErrorRef, 1> wrapped_;
};
// Out of the class, where its hooks are defined: the kind's record is made with its constructor.
OlderAttachment::OlderAttachment(sentinel::Error cause)
    : cause_(std::move(cause)), wrapped_{cause_} {}

TEST(Visit, NamesAnOlderImagesAttachmentAsAValue) {
  const Error err = sentinel::MakeError<OlderAttachment>(sentinel::Error(kNotFound));
  const std::vector<Seen> seen = Record(err);
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].fields, (std::vector<SeenField>{{"value", "old", ""}}));
  EXPECT_EQ(seen[0].text, "not found");
}

TEST(JsonText, WritesConstantsAndNoErrorAsOneLine) {
  EXPECT_EQ(sentinel::JsonText(sentinel::ErrorRef(kNotFound)),
            R"({"text":"not found","errors":[{"kind":"sentinel::SentinelError","text":"not found",)"
            R"("location":null,"fields":{},"stack_trace":null,"wraps":[]}]})");
  EXPECT_EQ(sentinel::JsonText(Error()), R"({"text":"<no error>","errors":[]})");
}

}  // namespace

// A JsonForm that writes what is not JSON, and one that throws.
namespace visit_test {
struct BadJson {
  friend std::ostream& operator<<(std::ostream& out, const BadJson& /*value*/) {
    return out << "bad";
  }
};
struct ThrowingJson {
  friend std::ostream& operator<<(std::ostream& out, const ThrowingJson& /*value*/) {
    return out << "throwing";
  }
};
}  // namespace visit_test
template <>
struct sentinel::JsonForm<visit_test::BadJson> {
  static void Write(std::string& out, const visit_test::BadJson& /*value*/) { out += "{not json"; }
};
template <>
struct sentinel::JsonForm<visit_test::ThrowingJson> {
  static void Write(std::string& /*out*/, const visit_test::ThrowingJson& /*value*/) {
    throw std::runtime_error("no JSON today");
  }
};

namespace {

TEST(JsonText, NamesRepeatedFieldsApartAndFallsBackToTextsWhereAFormFails) {
  const Error err = sentinel::Attach(
      sentinel::Attach(
          sentinel::Attach(sentinel::Attach(sentinel::Error(kNotFound), visit_test::BadJson{}),
                           visit_test::ThrowingJson{}),
          sentinel::FileName{"a"}),
      sentinel::FileName{"b"});
  const ErrorRef borrowed = err;
  const std::string with_forms = sentinel::JsonText(borrowed);
  EXPECT_NE(with_forms.find(R"("fields":{"file":"b","file_2":"a",)"
                            R"("visit_test::ThrowingJson":"throwing",)"
                            R"("visit_test::BadJson":{not json})"),
            std::string::npos)
      << with_forms;
  const std::string as_texts = sentinel::JsonText(borrowed, /*json_forms=*/false);
  EXPECT_NE(as_texts.find(R"("visit_test::BadJson":"bad"})"), std::string::npos) << as_texts;
}

TEST(ExceptionAttributes, GiveTheOriginsKindTheTextAndEachField) {
  const Error err = sentinel::Wrap(
      sentinel::Attach(sentinel::Attach(sentinel::FromErrno(2), sentinel::FileName{"/x"}),
                       sentinel::FileName{"/y"}),
      "loading");
  EXPECT_EQ(sentinel::ExceptionAttributes(err),
            (std::vector<sentinel::Attribute>{{"exception.type", "sentinel::CodeError"},
                                              {"exception.message", std::string(err->Error())},
                                              {"file", "/y"},
                                              {"file_2", "/x"}}));
  const Error wraps_only = sentinel::Join(sentinel::Wrap(kNotFound, "a"));
  EXPECT_EQ(sentinel::ExceptionAttributes(wraps_only).front().value, "sentinel::SentinelError");
  EXPECT_TRUE(sentinel::ExceptionAttributes(Error()).empty());
}

TEST(JsonForm, WritesNumbersAndTruthValuesAsJson) {
  const auto json = [](auto value) {
    std::string out;
    sentinel::JsonForm<decltype(value)>::Write(out, value);
    return out;
  };
  const std::vector<std::pair<std::string, std::string_view>> cases{
      {json(0), "0"},
      {json(-42), "-42"},
      {json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {json(std::int8_t{-128}), "-128"},
      {json(true), "true"},
      {json(false), "false"},
  };
  for (const auto& [written, expected] : cases) {
    EXPECT_EQ(written, expected);
  }
}

TEST(AppendJsonString, QuotesAndEscapesEveryTextIntoValidJson) {
  struct Case {
    std::string_view text;
    std::string_view json;
  };
  const std::vector<Case> cases{
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"quote \" and \\ backslash", R"("quote \" and \\ backslash")"},
      {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
      {std::string_view("nul\0bell\a del\x7f", 14), R"("nul\u0000bell\u0007 del\u007f")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"stray \x80 byte", "\"stray \xef\xbf\xbd byte\""},
      {"cut \xe2\x82", "\"cut \xef\xbf\xbd\xef\xbf\xbd\""},
      {"overlong \xc0\xaf", "\"overlong \xef\xbf\xbd\xef\xbf\xbd\""},
      {"surrogate \xed\xa0\x80", "\"surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& one : cases) {
    std::string out = "x";
    sentinel::AppendJsonString(out, one.text);
    EXPECT_EQ(std::string_view(out).substr(1), one.json) << one.text;
    EXPECT_EQ(out.front(), 'x') << "what was there before is kept";
  }
}

}  // namespace
