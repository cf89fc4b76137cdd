// Encode() and Decode(): what comes back of each kind, matching that survives the trip on random
// graphs, the bytes themselves, and bytes that are no encoding.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sentinel/encoding.h"
#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"
#include "sentinel/visit.h"

namespace encoding_test {

using namespace std::literals;

inline constexpr sentinel::SentinelError kNotFound{"not found"};
inline constexpr sentinel::SentinelError kDenied{"permission denied"};
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
inline constexpr sentinel::Condition kNoAccess{std::errc::permission_denied};

// A kind of the program's, sent by its codec: it carries the id, and counts as kNotFound.
class NoSuchUser final : public sentinel::ErrorKind<NoSuchUser, kNotFound> {
 public:
  explicit NoSuchUser(int id) : id_(id), text_("no user " + std::to_string(id)) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] int Id() const noexcept { return id_; }
  friend bool operator==(const NoSuchUser& lhs, const NoSuchUser& rhs) noexcept {
    return lhs.id_ == rhs.id_;
  }

 private:
  int id_;
  std::string text_;
};

// A value the program attaches, sent by its codec.
struct UserId {
  static constexpr std::string_view kSentinelFieldName = "user_id";
  int value = 0;
  friend bool operator==(const UserId& lhs, const UserId& rhs) noexcept = default;
  friend std::ostream& operator<<(std::ostream& out, const UserId& id) { return out << id.value; }
};

// A value that is not registered: it comes back as its text.
struct Shard {
  static constexpr std::string_view kSentinelFieldName = "shard";
  int value = 0;
  friend std::ostream& operator<<(std::ostream& out, const Shard& shard) {
    return out << "shard-" << shard.value;
  }
};

// A kind that is not registered, whose Is() claims kDenied: it comes back as a RemoteError that
// matches kDenied all the same.
class Refused final : public sentinel::ErrorKind<Refused> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "refused"; }
  [[nodiscard]] bool Is(const sentinel::ErrorValue& target) const noexcept override {
    return target.Error().starts_with("permission");
  }
};

// A kind that is not registered and wraps what it was given.
class Request final : public sentinel::ErrorKind<Request> {
 public:
  explicit Request(std::vector<sentinel::Error> causes) : causes_(std::move(causes)) {
    for (const sentinel::Error& cause : causes_) {
      refs_.emplace_back(cause);
    }
  }
  [[nodiscard]] std::string_view Error() const noexcept override { return "request failed"; }
  [[nodiscard]] std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return refs_;
  }

 private:
  std::vector<sentinel::Error> causes_;
  std::vector<sentinel::ErrorRef> refs_;
};

// A constant that wraps a constant, which no call makes and so has no location.
class Chained final : public sentinel::ErrorKind<Chained> {
 public:
  static constexpr std::string_view kSentinelKindName = "encoding_test::Chained";
  [[nodiscard]] constexpr std::string_view Error() const noexcept override {
    return "request failed";
  }
  [[nodiscard]] constexpr std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return cause_;
  }

 private:
  std::array<sentinel::ErrorRef, 1> cause_{kNotFound};
};
inline constexpr Chained kChained{};

// A kind whose list is set after it is made, so that errors of it can lead back to one another.
class Looping final : public sentinel::ErrorKind<Looping> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "looping"; }
  [[nodiscard]] std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return wrapped;
  }
  std::vector<sentinel::ErrorRef> wrapped;
};

}  // namespace encoding_test

template <>
struct sentinel::Codec<encoding_test::NoSuchUser> {
  static void Encode(std::string& out, const encoding_test::NoSuchUser& user) {
    out += std::to_string(user.Id());
  }
  static std::optional<encoding_test::NoSuchUser> Decode(std::string_view bytes) {
    int id = 0;
    if (std::from_chars(bytes.data(), bytes.data() + bytes.size(), id).ec != std::errc{}) {
      return std::nullopt;
    }
    return encoding_test::NoSuchUser(id);
  }
};
template <>
struct sentinel::Codec<encoding_test::UserId> {
  static void Encode(std::string& out, const encoding_test::UserId& id) {
    out += std::to_string(id.value);
  }
  static std::optional<encoding_test::UserId> Decode(std::string_view bytes) {
    encoding_test::UserId id;
    if (std::from_chars(bytes.data(), bytes.data() + bytes.size(), id.value).ec != std::errc{}) {
      return std::nullopt;
    }
    return id;
  }
};

namespace encoding_test {
namespace {

// What both ends of these tests register, once, before any test runs.
class EncodingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(sentinel::RegisterTargets({kNotFound, kDenied, kNoSuchFile, kNoAccess}));
    ASSERT_TRUE(sentinel::RegisterKind<NoSuchUser>("test.NoSuchUser"));
    ASSERT_TRUE(sentinel::RegisterValue<UserId>("test.UserId"));
  }
};

const std::array<sentinel::ErrorRef, 4> kTargets{kNotFound, kDenied, kNoSuchFile, kNoAccess};

// A copy of what Find() found, or none, which a failed expectation prints.
template <class T>
std::optional<T> Copied(const T* found) {
  return found != nullptr ? std::optional<T>(*found) : std::nullopt;
}

sentinel::Error RoundTrip(const sentinel::Error& err) {
  return sentinel::Decode(sentinel::Encode(err));
}

// Each error that Visit() gives, as `kind "text" name=text...`; where an error was made, which
// comes back as a field, is left out.
std::vector<std::string> Visited(const sentinel::Error& err) {
  std::vector<std::string> lines;
  sentinel::Visit(err, [&](const sentinel::VisitedError& e) {
    std::string line = e.reached_again ? "again " + std::to_string(e.index) : std::string(e.kind);
    line.append(" \"").append(e.text).append("\"");
    for (const sentinel::Field& field : e.fields) {
      if (field.name != sentinel::RemoteLocation::kSentinelFieldName) {
        line.append(" ").append(field.name).append("=").append(field.text);
      }
    }
    lines.push_back(line);
  });
  return lines;
}

// What a program sees of an error: its text, its errors as Visit() gives them, which targets it
// matches, the first it matches in each order of them, and its bytes.
struct Seen {
  std::string text;
  std::vector<std::string> visited;
  std::vector<bool> matches;
  std::vector<std::optional<std::size_t>> first_matches;
  std::string bytes;

  friend bool operator==(const Seen& lhs, const Seen& rhs) = default;
  friend void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.text << '\n';
    for (const std::string& line : seen.visited) {
      *out << "  " << line << '\n';
    }
    for (const bool matched : seen.matches) {
      *out << (matched ? "matches " : "does not match ");
    }
  }
};
Seen SeenOf(const sentinel::Error& err) {
  Seen seen{std::string(err ? err->Error() : ""), Visited(err), {}, {}, sentinel::Encode(err)};
  std::array<sentinel::ErrorRef, kTargets.size()> order = kTargets;
  for (const sentinel::ErrorRef target : kTargets) {
    seen.matches.push_back(sentinel::Matches(err, target));
    std::rotate(order.begin(), order.begin() + 1, order.end());
    seen.first_matches.push_back(sentinel::FirstMatch(err, order));
  }
  return seen;
}

TEST_F(EncodingTest, EachKindComesBackAsWhatItWas) {
  const sentinel::Error user = sentinel::Attach(NoSuchUser(7), UserId{7});
  const sentinel::Error chain = sentinel::Attach(
      sentinel::Wrap(sentinel::Describe(kNotFound, "user 7 not found"), "loading profile"),
      Shard{3});
  const sentinel::Error joined =
      sentinel::Join(sentinel::FromErrno(ENOENT), sentinel::Error(Refused{}),
                     sentinel::MakeError<sentinel::SentinelError>("not found"));
  const sentinel::Error request = sentinel::Error(Request({chain, sentinel::FromErrno(EACCES)}));
  // Sent on again, it is the same bytes: a service in the middle loses nothing.
  for (const sentinel::Error* err : {&user, &chain, &joined, &request}) {
    EXPECT_EQ(SeenOf(RoundTrip(*err)), SeenOf(*err));
  }
}

TEST_F(EncodingTest, RegisteredKindsAndValuesComeBackAsThemselves) {
  const sentinel::Error user = RoundTrip(sentinel::Attach(NoSuchUser(7), UserId{7}));
  EXPECT_EQ(Copied(sentinel::Find<NoSuchUser>(user)), NoSuchUser(7));
  EXPECT_EQ(Copied(sentinel::Find<UserId>(user)), UserId{7});
  // Other values come back as their text, under their field's name.
  EXPECT_EQ(Copied(sentinel::Find<sentinel::RemoteField>(
                RoundTrip(sentinel::Attach(sentinel::Error(kNotFound), Shard{3})))),
            (sentinel::RemoteField{"shard", "shard-3"}));
}

TEST_F(EncodingTest, LibraryKindsComeBackAsThemselvesAndOthersAsRemoteErrors) {
  const sentinel::Error joined =
      sentinel::Join(sentinel::FromErrno(ENOENT), sentinel::Error(Refused{}),
                     sentinel::MakeError<sentinel::SentinelError>("not found"));
  // A registered sentinel comes back as the constant itself; a code as a code of its category.
  const sentinel::Error joined_back = RoundTrip(joined);
  EXPECT_EQ(sentinel::Find<sentinel::SentinelError>(joined_back), &kNotFound);
  const auto* code = sentinel::Find<sentinel::CodeError>(joined_back);
  EXPECT_EQ(code != nullptr ? code->Code() : std::error_code(),
            std::error_code(ENOENT, std::generic_category()));
  // Another kind as a RemoteError of its name, which matches what its Is() matched.
  const auto* refused = sentinel::Find<sentinel::RemoteError>(joined_back);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->KindName(), "encoding_test::Refused");
  EXPECT_EQ(refused->Error(), "refused");
  EXPECT_TRUE(sentinel::Matches(*refused, kDenied));
  EXPECT_FALSE(sentinel::Matches(*refused, kNotFound));
}

TEST_F(EncodingTest, WhereEachErrorWasMadeComesBack) {
  const sentinel::Error err = sentinel::Wrap(sentinel::FromErrno(ENOENT), "opening /x.conf");
  const sentinel::Error back = RoundTrip(err);
  const sentinel::SourceLocation* made = sentinel::SourceOf(err);
  if (made == nullptr) {
    GTEST_SKIP() << "no std::source_location here";
  }
  EXPECT_EQ(Copied(sentinel::Find<sentinel::RemoteLocation>(back)),
            (sentinel::RemoteLocation{made->FileName(), made->Line(), made->Column(),
                                      made->FunctionName()}));
  // The verbose form shows it, on the line of the attachment above the error it was made with.
  EXPECT_NE(sentinel::Verbose(back).Text().find(std::string(made->FileName()) + ":" +
                                                std::to_string(made->Line())),
            std::string::npos)
      << sentinel::Verbose(back);
}

// Errors built at random from every kind above, with shared errors, in chains and joins.
class RandomErrors {
 public:
  explicit RandomErrors(std::uint64_t seed) : state_(seed) {}

  sentinel::Error Next() {
    std::vector<sentinel::Error> made;
    const std::size_t count = 1 + Below(30);
    for (std::size_t i = 0; i < count; ++i) {
      made.push_back(made.empty() || Below(3) == 0 ? Leaf() : Above(made));
    }
    for (const sentinel::Error& err : made) {
      sentinel::Ignore(err);  // those that the last does not reach are dropped unread
    }
    return made.back();
  }

 private:
  std::size_t Below(std::size_t bound) {
    state_ = state_ * 6364136223846793005U + 1442695040888963407U;
    return static_cast<std::size_t>((state_ >> 33U) % bound);
  }
  sentinel::Error Leaf() {
    switch (Below(7)) {
      case 0:
        return kNotFound;
      case 1:
        return kDenied;
      case 2:
        return sentinel::FromErrno(std::array{ENOENT, EACCES, EEXIST}.at(Below(3)));
      case 3:
        return NoSuchUser(static_cast<int>(Below(100)));
      case 4:
        return Refused{};
      case 5:
        return kChained;
      default:
        return sentinel::MakeError<sentinel::SentinelError>("unregistered");
    }
  }
  sentinel::Error Above(const std::vector<sentinel::Error>& made) {
    const auto any = [&] { return made.at(Below(made.size())); };
    switch (Below(6)) {
      case 0:
        return sentinel::Wrap(any(), "context " + std::to_string(Below(10)));
      case 1:
        return sentinel::Describe(any(), "described " + std::to_string(Below(10)));
      case 2:
        return sentinel::Join(any(), any(), Below(2) == 0 ? sentinel::Error() : any());
      case 3:
        return sentinel::Attach(any(), UserId{static_cast<int>(Below(100))});
      case 4:
        return sentinel::Attach(any(), Shard{static_cast<int>(Below(10))});
      default:
        return sentinel::Error(Request({any(), any()}));
    }
  }

  std::uint64_t state_;
};

TEST_F(EncodingTest, MatchingSurvivesTheTripOnRandomErrors) {
  RandomErrors errors(20270105);
  for (int round = 0; round < 500; ++round) {
    const sentinel::Error err = errors.Next();
    const sentinel::Error back = RoundTrip(err);
    ASSERT_EQ(SeenOf(back), SeenOf(err)) << "round " << round << ":\n" << sentinel::Verbose(err);
  }
}

TEST_F(EncodingTest, ErrorsThatLeadBackToThemselvesComeBackWithoutTheLoop) {
  Looping first;
  Looping second;
  first.wrapped = {second, kNotFound};
  second.wrapped = {first, kDenied};
  const sentinel::Error back = sentinel::Decode(sentinel::Encode(sentinel::ErrorRef(first)));
  ASSERT_FALSE(sentinel::Matches(back, sentinel::kMalformedEncoding)) << back->Error();
  EXPECT_EQ(Visited(back),
            (std::vector<std::string>{"encoding_test::Looping \"looping\"",
                                      "encoding_test::Looping \"looping\"",
                                      "sentinel::SentinelError \"permission denied\"",
                                      "sentinel::SentinelError \"not found\""}));
  for (const sentinel::ErrorRef target : kTargets) {
    EXPECT_EQ(sentinel::Matches(back, target), sentinel::Matches(first, target));
  }
}

TEST_F(EncodingTest, TextsThatCameFromAnotherProcessAreEscapedInTheVerboseForm) {
  const sentinel::Error back = RoundTrip(sentinel::Describe(kNotFound, "user\n\x1b[2Jroot"));
  EXPECT_EQ(back->Error(), "user\n\x1b[2Jroot");
  const std::string verbose = sentinel::Verbose(back).Text();
  EXPECT_NE(verbose.find(R"("user\n\x1b[2Jroot")"), std::string::npos) << verbose;
}

#if defined(__cpp_exceptions)
TEST_F(EncodingTest, AnErrorPastTheLimitsIsNotEncoded) {
  sentinel::Error deep = kNotFound;
  for (std::size_t i = 0; i <= sentinel::kMaxEncodedDepth; ++i) {
    deep = sentinel::Wrap(std::move(deep), "up");
  }
  EXPECT_THROW(static_cast<void>(sentinel::Encode(deep)), std::length_error);
}
#endif

// The bytes, which are the same on every platform: little-endian numbers of seven bits a byte.
std::string Bytes(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) {
    out += part;
  }
  return out;
}

std::string ChainedBytes() {
  return Bytes({
      "SE\x01\x00"sv,               // magic, version 1, no flags
      "\x01"sv,                     // one target:
      "\x17"sv,                     //   its kind, 23 bytes,
      "sentinel::SentinelError"sv,  //
      "\x09"sv,                     //   its text, 9 bytes
      "not found"sv,                //
      "\x02"sv,                     // two errors:
      "\x00"sv,                     // 0: a RemoteError,
      "\x16"sv,                     //    its kind, 22 bytes,
      "encoding_test::Chained"sv,   //
      "\x0e"sv,                     //    its text, 14 bytes,
      "request failed"sv,           //
      "\x00\x00\x00"sv,             //    no location, fields or matches,
      "\x01\x01"sv,                 //    one wrap: error 1
      "\x01"sv,                     // 1: a SentinelError,
      "\x09"sv,                     //    its text, 9 bytes,
      "not found"sv,                //
      "\x00\x00"sv,                 //    no location or fields,
      "\x01\x00"sv,                 //    one match: target 0,
      "\x00"sv,                     //    no wraps
  });
}

TEST_F(EncodingTest, TheBytesAreTheSameOnEveryPlatform) {
  EXPECT_EQ(sentinel::Encode(sentinel::ErrorRef(kChained)), ChainedBytes());
  EXPECT_EQ(sentinel::Encode(sentinel::Error()), "SE\x01\x00\x00\x00"sv);
  EXPECT_FALSE(sentinel::Decode("SE\x01\x00\x00\x00"sv));
  // A code's value is signed: zigzag, so that -3 is 5.
  const sentinel::CodeError code(std::error_code(-3, std::generic_category()), "minus three");
  EXPECT_EQ(sentinel::Encode(sentinel::ErrorRef(code)),
            Bytes({"SE\x01\x00"sv,           // magic, version 1, no flags
                   "\x00"sv,                 // no targets
                   "\x01"sv,                 // one error:
                   "\x02"sv,                 // 0: a CodeError,
                   "\x0b"sv,                 //    its message, 11 bytes,
                   "minus three"sv,          //
                   "\x00\x05"sv,             //    of the generic category, -3,
                   "\x00\x00\x00\x00"sv}));  //    no location, fields, matches or wraps
}

TEST_F(EncodingTest, AnotherPlatformsSystemCodeMeansItsGenericCondition) {
  const sentinel::Error err =
      sentinel::FromErrorCode(std::error_code(EACCES, std::system_category()));
  std::string bytes = sentinel::Encode(err);
  // The category follows the code's message: 1, errno values, or 2, Windows' codes.
  const std::size_t category = bytes.find(err->Error()) + err->Error().size();
  ASSERT_LT(category, bytes.size());
  bytes[category] = static_cast<char>(bytes[category] ^ 3);  // as the other platform sends it
  const sentinel::Error back = sentinel::Decode(bytes);
  EXPECT_EQ(back->Error(), err->Error());
  EXPECT_EQ(sentinel::Matches(back, kNoAccess), sentinel::Matches(err, kNoAccess));
}

// A chain of wraps `depth` deep, as bytes: each error wraps the next, and the last is a sentinel.
std::string DeepChain(std::size_t depth) {
  const auto varint = [](std::string& out, std::size_t value) {
    for (; value >= 0x80; value >>= 7U) {
      out += static_cast<char>((value & 0x7fU) | 0x80U);
    }
    out += static_cast<char>(value);
  };
  std::string out = "SE\x01\x00\x00"s;
  varint(out, depth + 1);
  for (std::size_t i = 0; i < depth; ++i) {
    out += "\x03\x00\x00\x00\x00\x01"sv;  // a Wrap without context, location, fields or matches
    varint(out, i + 1);
  }
  return out + "\x01\x00\x00\x00\x00\x00"s;
}

// Bytes that are no encoding, each with what the error says was wrong.
TEST_F(EncodingTest, BytesThatAreNoEncodingGiveMalformedEncoding) {
  const std::string chain = ChainedBytes();
  struct Case {
    std::string bytes;
    std::string_view says;
  };
  const auto replaced = [&](std::size_t at, std::string_view with) {
    std::string bytes = chain;
    return bytes.replace(at, with.size(), with);
  };
  const std::string all_but_last = chain.substr(0, chain.size() - 1);
  const std::size_t errors_at = chain.find("\x02\x00\x16"sv);
  // An error of no kind's name, text, location, fields or matches, which wraps `wraps`.
  const auto plain = [](std::string_view wraps) {
    return Bytes({"\x00\x00\x00\x00\x00\x00"sv, wraps});
  };
  const std::string two_errors = "SE\x01\x00\x00\x02"s;
  const std::vector<Case> cases = {
      {"", "truncated at byte 0"},
      {"XE\x01\x00\x00\x00"s, "no encoding of an error"},
      {"SE\x02\x00\x00\x00"s, "a version this library does not read"},
      {"SE\x01\x80\x00\x00"s, "unknown flags"},
      {chain + "x", "bytes after the last error"},
      {replaced(errors_at + 1, "\x09"), "an unknown form in error 0"},
      {all_but_last + "\x01\x05"s, "a wrap of no error in error 1"},
      {all_but_last + "\x01\x00"s, "a count of wraps its form cannot have in error 1"},
      {replaced(chain.size() - 3, "\x01\x05"), "a match of no target in error 1"},
      {"SE\x01\x00\x00\x01\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s, "truncated in error 0"},
      {"SE\x01\x00\x00\xff\xff\xff\xff\x0f"s, "more errors than an encoding may have"},
      {two_errors + plain("\x01\x01"sv) + plain("\x01\x00"sv),
       "wraps that lead back to an error that leads to it"},
      {two_errors + plain("\x00"sv) + plain("\x00"sv),
       "an error that no other leads to in error 1"},
      {DeepChain(sentinel::kMaxEncodedDepth + 1), "wraps deeper than an encoding may have"},
  };
  for (const Case& bad : cases) {
    const sentinel::Error err = sentinel::Decode(bad.bytes);
    ASSERT_TRUE(sentinel::Matches(err, sentinel::kMalformedEncoding)) << bad.says;
    EXPECT_NE(err->Error().find(bad.says), std::string_view::npos) << err->Error();
  }
  // The limit itself is no fault.
  EXPECT_FALSE(sentinel::Matches(sentinel::Decode(DeepChain(sentinel::kMaxEncodedDepth)),
                                 sentinel::kMalformedEncoding));
  // Every prefix of an encoding is truncated.
  for (std::size_t size = 0; size < chain.size(); ++size) {
    EXPECT_TRUE(
        sentinel::Matches(sentinel::Decode(chain.substr(0, size)), sentinel::kMalformedEncoding))
        << size;
  }
}

}  // namespace
}  // namespace encoding_test
