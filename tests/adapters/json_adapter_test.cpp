// Errors as nlohmann/json values, and as JSON lines a log collector reads back: each line parses,
// and gives the errors' kinds, texts, fields, locations and the graph of what wraps what.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sentinel/error_data.h"
#include "sentinel/json.h"
#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"

namespace json_test {
// A value nlohmann/json converts, given its JSON form through it.
struct Account {
  int id = 0;
  std::string owner;
  friend std::ostream& operator<<(std::ostream& out, const Account& account) {
    return out << "account " << account.id;
  }
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Account, id, owner)
}  // namespace json_test
template <>
struct sentinel::JsonForm<json_test::Account> : sentinel::JsonByNlohmann<json_test::Account> {};

namespace {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

TEST(JsonAdapter, GivesTheErrorsTheirFieldsAndTheGraph) {
  const sentinel::Error shared = sentinel::Attach(sentinel::FromErrno(2), sentinel::Errno{2});
  const unsigned line = __LINE__ + 1;
  const sentinel::Error err = sentinel::Join(
      sentinel::Attach(sentinel::Wrap(shared, "open \xff"), json_test::Account{7, "ann"}), shared);
  nlohmann::json json = err;
  // Where each was made, checked for the first and then set aside.
  nlohmann::json& errors = json["errors"];
#if defined(__cpp_lib_source_location)
  EXPECT_EQ(errors[0]["location"]["line"], line);
  EXPECT_EQ(errors[0]["location"]["file"], __FILE__);
#else
  static_cast<void>(line);
#endif
  for (nlohmann::json& one : errors) {
    one.erase("location");
  }
  // A stray byte is replaced; the shared error is listed once, and both give its index.
  std::string text(err->Error());
  text.replace(text.find('\xff'), 1, "\xef\xbf\xbd");
  nlohmann::json expected = nlohmann::json::parse(R"({"errors":[
    {"kind":"sentinel::Join","text":"","fields":{},"stack_trace":null,"wraps":[1,2]},
    {"kind":"sentinel::Wrap","text":"open \ufffd","fields":{"json_test::Account":{"id":7,"owner":"ann"}},
     "stack_trace":null,"wraps":[2]},
    {"kind":"sentinel::CodeError","text":"","fields":{"errno":2},"stack_trace":null,"wraps":[]}]})");
  expected["text"] = text;
  expected["errors"][2]["text"] = std::string(sentinel::FromErrno(2)->Error());
  EXPECT_EQ(json, expected) << json.dump(2);
  // Every string is valid UTF-8, so dumping throws nothing.
  EXPECT_NO_THROW(static_cast<void>(json.dump()));
}

TEST(JsonAdapter, WritesJsonLinesThatParseBack) {
  const std::vector<sentinel::Error> logged{
      sentinel::Wrap(kNotFound, "line one\nstill one"), sentinel::Error(kNotFound),
      sentinel::Attach(sentinel::Describe(kNotFound, "user \"7\""), sentinel::FileName{"/p"}),
      sentinel::Error()};
  std::ostringstream log;
  std::vector<nlohmann::json> expected;
  for (const sentinel::Error& err : logged) {
    log << nlohmann::json(err).dump() << '\n';
    expected.push_back(nlohmann::json::parse(sentinel::JsonText(err)));
  }
  // Each error is one line, which parses back to what JsonText() writes of it.
  std::istringstream lines(log.str());
  std::vector<nlohmann::json> read;
  for (std::string line; std::getline(lines, line);) {
    read.push_back(nlohmann::json::parse(line));
  }
  EXPECT_EQ(read, expected);
  ASSERT_EQ(read.size(), 4U);
  EXPECT_EQ(read[0]["text"], "line one\nstill one: not found");
  EXPECT_EQ(read[2]["errors"][0]["fields"]["file"], "/p");
  EXPECT_EQ(read[3]["text"], "<no error>");
}

TEST(JsonAdapter, OrderedJsonKeepsTheTextFirstAndBorrowedErrorsConvertToo) {
  const nlohmann::ordered_json ordered = sentinel::Wrap(kNotFound, "a");
  EXPECT_EQ(ordered.begin().key(), "text");
  const nlohmann::json constant = kNotFound;
  EXPECT_EQ(constant["errors"][0]["location"], nullptr);
  const nlohmann::json borrowed = sentinel::ErrorRef(kNotFound);
  EXPECT_EQ(borrowed, constant);
}

}  // namespace
