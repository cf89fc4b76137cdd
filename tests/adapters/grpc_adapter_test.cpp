// A real gRPC server and client, in one program, on 127.0.0.1: the server's handler fails with an
// error of the program's, and the client's error matches what it matched, carries what it
// carried, and says where the server made it.

#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "sentinel/encoding.h"
#include "sentinel/grpc.h"
#include "sentinel/owned_errors.h"
#include "sentinel/status.h"
#include "sentinel/system_errors.h"
#include "users.grpc.pb.h"

namespace grpc_adapter_test {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

struct UserId {
  static constexpr std::string_view kSentinelFieldName = "user_id";
  int value = 0;
  friend bool operator==(const UserId& lhs, const UserId& rhs) noexcept = default;
  friend std::ostream& operator<<(std::ostream& out, const UserId& id) { return out << id.value; }
};

}  // namespace grpc_adapter_test

template <>
struct sentinel::Codec<grpc_adapter_test::UserId> {
  static void Encode(std::string& out, const grpc_adapter_test::UserId& id) {
    out += std::to_string(id.value);
  }
  static std::optional<grpc_adapter_test::UserId> Decode(std::string_view bytes) {
    grpc_adapter_test::UserId id;
    const char* const end = bytes.data() + bytes.size();
    const auto [stop, problem] = std::from_chars(bytes.data(), end, id.value);
    if (problem != std::errc{} || stop != end) {
      return std::nullopt;
    }
    return id;
  }
};

namespace grpc_adapter_test {
namespace {

// The server's side: user 1 exists, and any other is not found.
sentinel::Error LoadUser(int id, User& user) {
  if (id != 1) {
    return sentinel::Attach(
        sentinel::Describe(kNotFound, "user " + std::to_string(id) + " not found"), UserId{id});
  }
  user.set_id(1);
  user.set_name("ada");
  return {};
}
sentinel::Error FindUser(int id, User& user) {
  return sentinel::Wrap(LoadUser(id, user), "finding user");
}
sentinel::Error ServeGet(int id, User& user) {
  return sentinel::Wrap(FindUser(id, user), "serving Get");
}

class UsersService final : public Users::Service {
 public:
  grpc::Status Get(grpc::ServerContext* /*context*/, const GetUserRequest* request,
                   User* user) override {
    return sentinel::ToGrpcStatus(ServeGet(request->id(), *user));
  }
};

class GrpcAdapterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // What both ends register; here they are one process.
    ASSERT_TRUE(sentinel::RegisterTarget(kNotFound));
    ASSERT_TRUE(sentinel::RegisterValue<UserId>("grpc_adapter_test.UserId"));
    ASSERT_TRUE(sentinel::MapToStatusCode(kNotFound, sentinel::StatusCode::kNotFound));
  }

  void SetUp() override {
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service_);
    server_ = builder.BuildAndStart();
    ASSERT_NE(server_, nullptr);
    ASSERT_NE(port, 0);
    stub_ = Users::NewStub(grpc::CreateChannel("127.0.0.1:" + std::to_string(port),
                                               grpc::InsecureChannelCredentials()));
  }
  void TearDown() override {
    if (server_ != nullptr) {
      server_->Shutdown();
    }
  }

  grpc::Status Get(int id, User& user) {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    GetUserRequest request;
    request.set_id(id);
    return stub_->Get(&context, request, &user);
  }

 private:
  UsersService service_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<Users::Stub> stub_;
};

TEST_F(GrpcAdapterTest, TheClientsErrorIsTheServersError) {
  User user;
  const grpc::Status status = Get(7, user);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(status.error_message(), "serving Get: finding user: user 7 not found");
  const sentinel::Error err = sentinel::FromGrpcStatus(status);
  EXPECT_TRUE(sentinel::Matches(err, kNotFound));
  const auto* const id = sentinel::Find<UserId>(err);
  EXPECT_EQ(id != nullptr ? *id : UserId{}, UserId{7});
  EXPECT_EQ(err->Error(), status.error_message());
}

TEST_F(GrpcAdapterTest, TheVerboseFormSaysWhereTheServerMadeEachError) {
  User user;
  const std::string verbose = sentinel::Verbose(sentinel::FromGrpcStatus(Get(7, user))).Text();
  if (sentinel::SourceOf(ServeGet(7, user)) == nullptr) {
    GTEST_SKIP() << "no std::source_location here, which records where errors are made";
  }
  EXPECT_NE(verbose.find("grpc_adapter_test.cpp:"), std::string::npos) << verbose;
  for (const std::string_view function : {"ServeGet", "FindUser", "LoadUser"}) {
    EXPECT_NE(verbose.find(function), std::string::npos) << function << " in\n" << verbose;
  }
}

TEST_F(GrpcAdapterTest, ASuccessIsNoError) {
  User user;
  const grpc::Status status = Get(1, user);
  EXPECT_TRUE(status.ok());
  EXPECT_FALSE(sentinel::FromGrpcStatus(status));
  EXPECT_EQ(user.name(), "ada");
}

TEST(GrpcAdapterWithoutServerTest, GrpcsOwnStatusMatchesTheConditionsItsCodeIsMappedFrom) {
  // Nothing listens on port 1: gRPC answers UNAVAILABLE itself, with no details.
  const auto stub =
      Users::NewStub(grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
  User user;
  const grpc::Status status = stub->Get(&context, GetUserRequest(), &user);
  ASSERT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE) << status.error_message();
  const sentinel::Error err = sentinel::FromGrpcStatus(status);
  EXPECT_TRUE(sentinel::Matches(err, sentinel::Condition{std::errc::connection_refused}));
  EXPECT_FALSE(sentinel::Matches(err, kNotFound));
  EXPECT_EQ(err->Error(), status.error_message());
  EXPECT_EQ(sentinel::ToGrpcStatus(err).error_code(), grpc::StatusCode::UNAVAILABLE);
}

}  // namespace
}  // namespace grpc_adapter_test
