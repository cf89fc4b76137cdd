// sentinel/grpc.h: errors as gRPC's statuses, and back, for a server's handlers and a client's
// calls. Link the target SentinelErrors::grpc (pkg-config: sentinel-errors-grpc), which adds
// gRPC's C++ library.
//
//   ToGrpcStatus(err)      the status a handler returns for `err`: its code, its text, and the
//                          error itself in the details.
//   FromGrpcStatus(status) the error a call failed with, which matches what the server's did.
//
// Example, with the same registrations on both ends (see <sentinel/encoding.h>):
//
//   grpc::Status Get(grpc::ServerContext*, const GetUserRequest* request, User* user) override {
//     return sentinel::ToGrpcStatus(LoadUser(request->id(), *user));  // OK for no error
//   }
//
//   const grpc::Status status = stub->Get(&context, request, &user);
//   if (const sentinel::Error err = sentinel::FromGrpcStatus(status);
//       sentinel::Matches(err, kNotFound)) { ... }
//
// The code is StatusCodeOf(err), which the program extends with MapToStatusCode(); the details are
// StatusDetails(err), a google.rpc.Status that carries the encoded error, which gRPC sends in the
// call's trailers. Peers in other languages read the code and the message as from any server.
// gRPC limits the size of trailers a client takes (8 KiB by default, the channel argument
// GRPC_ARG_MAX_METADATA_SIZE): an error whose encoding is larger makes the call fail with
// RESOURCE_EXHAUSTED or INTERNAL instead.

#ifndef SENTINEL_ERRORS_GRPC_H_
#define SENTINEL_ERRORS_GRPC_H_

#include <grpcpp/support/status.h>

#include <string>

#include "owned_errors.h"
#include "status.h"

namespace sentinel {
inline namespace v1 {

// ToGrpcStatus()
//
// grpc::Status::OK for no error; otherwise a status of StatusCodeOf(err) (kUnknown where a
// mapping gives kOk, which gRPC reserves for success), the error's text made valid UTF-8 as its
// message, and StatusDetails(err) as its details.
[[nodiscard]] inline grpc::Status ToGrpcStatus(const Error& err) {
  if (!err) {
    return grpc::Status::OK;
  }
  StatusCode code = StatusCodeOf(err);
  if (code == StatusCode::kOk) {
    code = StatusCode::kUnknown;
  }
  return {static_cast<grpc::StatusCode>(code), ValidUtf8(err->Error()), StatusDetails(err)};
}

// FromGrpcStatus()
//
// No error for an OK status; otherwise the error that its details carry, or, for a status
// without one (another server's, or gRPC's own, such as UNAVAILABLE where the server could not
// be reached), a RemoteError of its code and message that matches every target mapped to the
// code (see FromStatus()).
[[nodiscard]] inline Error FromGrpcStatus(const grpc::Status& status) {
  if (status.ok()) {
    return {};
  }
  return FromStatus(static_cast<StatusCode>(status.error_code()), status.error_message(),
                    status.error_details());
}

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_GRPC_H_
