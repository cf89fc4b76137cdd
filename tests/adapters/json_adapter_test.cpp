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
      sentinel::Attach(sentinel::Wrap(shared, "open \xff"), json_test::Account{7, "ann"}),
      shared);
  const nlohmann::json json = err;
  std::string text(err->Error());
  text.replace(text.find('\xff'), 1, "\xef\xbf\xbd");
  EXPECT_EQ(json["text"], text);
  const nlohmann::json& errors = json["errors"];
  ASSERT_EQ(errors.size(), 3U) << json.dump(2);
  EXPECT_EQ(errors[0]["kind"], "sentinel::Join");
  EXPECT_EQ(errors[0]["wraps"], nlohmann::json::parse("[1,2]"));
  EXPECT_EQ(errors[1]["kind"], "sentinel::Wrap");
  EXPECT_EQ(errors[1]["text"], "open \xef\xbf\xbd") << "a stray byte is replaced";
  EXPECT_EQ(errors[1]["fields"]["json_test::Account"], nlohmann::json::parse(R"({"id":7,"owner":"ann"})"));
  EXPECT_EQ(errors[1]["wraps"], nlohmann::json::parse("[2]")) << "the shared error is listed once";
#if defined(__cpp_lib_source_location)
  EXPECT_EQ(errors[0]["location"]["line"], line);
  EXPECT_EQ(errors[0]["location"]["file"], __FILE__);
#else
  static_cast<void>(line);
#endif
  EXPECT_EQ(errors[2]["kind"], "sentinel::CodeError");
  EXPECT_EQ(errors[2]["fields"]["errno"], 2);
  EXPECT_TRUE(errors[2]["wraps"].empty());
  // The text is valid UTF-8, so dumping it throws nothing.
  EXPECT_NO_THROW(static_cast<void>(json.dump()));
}

TEST(JsonAdapter, WritesJsonLinesThatParseBack) {
  const std::vector<sentinel::Error> logged{
      sentinel::Wrap(kNotFound, "line one\nstill one"), sentinel::Error(kNotFound),
      sentinel::Attach(sentinel::Describe(kNotFound, "user \"7\""), sentinel::FileName{"/p"}),
      sentinel::Error()};
  std::ostringstream log;
  for (const sentinel::Error& err : logged) {
    log << nlohmann::json(err).dump() << '\n';
  }
  std::istringstream lines(log.str());
  std::string line;
  std::size_t read = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(read, logged.size()) << "an error took more than one line";
    const nlohmann::json back = nlohmann::json::parse(line);
    EXPECT_EQ(back["text"], std::string(logged[read] ? logged[read]->Error() : "<no error>"));
    EXPECT_EQ(back, nlohmann::json::parse(sentinel::JsonText(logged[read])));
    ++read;
  }
  EXPECT_EQ(read, logged.size());
  const nlohmann::json third = nlohmann::json::parse(sentinel::JsonText(logged[2]));
  EXPECT_EQ(third["errors"][0]["fields"]["file"], "/p");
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
