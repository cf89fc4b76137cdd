// sentinel/status.h: the status that a failed call answers with, over gRPC or HTTP, and an error
// made again from one.
//
//   StatusCode        the canonical status codes, as gRPC numbers them.
//   StatusCodeOf      the code of an error: the first mapping whose target it matches.
//   MapToStatusCode   a mapping of the program's, looked at before the library's.
//   HttpStatusOf      the HTTP status of a code, or of an error.
//   StatusCodeName    "NOT_FOUND".
//   StatusDetails     a google.rpc.Status, as bytes, that carries the encoded error.
//   FromStatus        an error made again from a code, a message and such details.
//
// Example, a server that answers over HTTP:
//
//   sentinel::MapToStatusCode(kNoSuchUser, sentinel::StatusCode::kNotFound);  // at start-up
//
//   if (const sentinel::Error err = Serve(request)) {
//     response.status = sentinel::HttpStatusOf(err);   // 404 for kNoSuchUser and ENOENT
//     response.body = err->Error();
//   }
//
// <sentinel/grpc.h> turns errors into grpc::Status and back with these.

#ifndef SENTINEL_ERRORS_STATUS_H_
#define SENTINEL_ERRORS_STATUS_H_

#include <string>
#include <string_view>

#include "encoding.h"
#include "owned_errors.h"

namespace sentinel {
inline namespace v1 {

// StatusCode
//
// The canonical codes of a failed call, with gRPC's numbers (grpc::StatusCode, and
// google.rpc.Code), which other protocols map to their own.
enum class StatusCode : int {
  kOk = 0,
  kCancelled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kAlreadyExists = 6,
  kPermissionDenied = 7,
  kResourceExhausted = 8,
  kFailedPrecondition = 9,
  kAborted = 10,
  kOutOfRange = 11,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
  kDataLoss = 15,
  kUnauthenticated = 16,
};

// StatusCodeOf()
//
// The code that a call failing with `err` answers with: that of the first mapping whose target
// `err` matches, in one search (see FirstMatch()), the program's mappings first, in the order they
// were made, then the library's; kUnknown where none matches; kOk for no error. The library maps
// the conditions that system errors match:
//
//   kNotFound           no_such_file_or_directory, no_such_device, no_such_device_or_address,
//                       no_such_process
//   kAlreadyExists      file_exists
//   kPermissionDenied   permission_denied, operation_not_permitted, read_only_file_system
//   kInvalidArgument    invalid_argument, argument_out_of_domain, filename_too_long,
//                       illegal_byte_sequence, bad_message, and kMalformedEncoding
//   kFailedPrecondition directory_not_empty, not_a_directory, is_a_directory
//   kOutOfRange         result_out_of_range, value_too_large
//   kDeadlineExceeded   timed_out
//   kResourceExhausted  not_enough_memory, no_space_on_device, too_many_files_open,
//                       too_many_files_open_in_system, no_buffer_space, file_too_large
//   kCancelled          operation_canceled
//   kUnimplemented      function_not_supported, not_supported, operation_not_supported
//   kUnavailable        connection_refused, connection_reset, connection_aborted, network_down,
//                       network_unreachable, host_unreachable, resource_unavailable_try_again,
//                       device_or_resource_busy, broken_pipe, not_connected
[[nodiscard]] SENTINEL_API StatusCode StatusCodeOf(ErrorRef err) noexcept;

// MapToStatusCode()
//
// Maps `target`, an error the program decides on, to `code`, before every mapping made after it
// and every mapping of the library's, for the whole process; FromStatus() of a code without an
// encoded error gives an error that matches every target mapped to the code. Gives false, and
// maps nothing, where `target` is mapped already. Any thread may map while others ask.
SENTINEL_API bool MapToStatusCode(const Error& target, StatusCode code);

// HttpStatusOf()
//
// The HTTP status of a code, as gRPC's HTTP mapping gives it: 200 for kOk, 400 for
// kInvalidArgument, kFailedPrecondition and kOutOfRange, 401 kUnauthenticated, 403
// kPermissionDenied, 404 kNotFound, 409 kAlreadyExists and kAborted, 429 kResourceExhausted, 499
// kCancelled, 501 kUnimplemented, 503 kUnavailable, 504 kDeadlineExceeded, and 500 for the rest.
[[nodiscard]] constexpr int HttpStatusOf(StatusCode code) noexcept {
  switch (code) {
    case StatusCode::kOk:
      return 200;
    case StatusCode::kInvalidArgument:
    case StatusCode::kFailedPrecondition:
    case StatusCode::kOutOfRange:
      return 400;
    case StatusCode::kUnauthenticated:
      return 401;
    case StatusCode::kPermissionDenied:
      return 403;
    case StatusCode::kNotFound:
      return 404;
    case StatusCode::kAlreadyExists:
    case StatusCode::kAborted:
      return 409;
    case StatusCode::kResourceExhausted:
      return 429;
    case StatusCode::kCancelled:
      return 499;
    case StatusCode::kUnimplemented:
      return 501;
    case StatusCode::kUnavailable:
      return 503;
    case StatusCode::kDeadlineExceeded:
      return 504;
    case StatusCode::kUnknown:
    case StatusCode::kInternal:
    case StatusCode::kDataLoss:
      break;
  }
  return 500;
}
[[nodiscard]] inline int HttpStatusOf(ErrorRef err) noexcept {
  return HttpStatusOf(StatusCodeOf(err));
}

// StatusCodeName()
//
// The code's name as gRPC spells it, "NOT_FOUND", or "UNKNOWN" for a number that is no code.
[[nodiscard]] SENTINEL_API std::string_view StatusCodeName(StatusCode code) noexcept;

// StatusDetails()
//
// The details that a status of `err` carries: a google.rpc.Status (its code, as StatusCodeOf()
// gives it, its message, the error's text made valid UTF-8, and one detail, a
// google.protobuf.Any of type "type.googleapis.com/sentinel.v1.EncodedError" whose value is
// Encode(err)), in protobuf's binary form, as gRPC carries a status's details. A peer in any
// language reads the code and the message, and one with this library the error. Empty for no
// error.
[[nodiscard]] SENTINEL_API std::string StatusDetails(const Error& err);

// FromStatus()
//
// The error that a failed call answered with: where `details` are a google.rpc.Status that
// carries an encoded error (as StatusDetails() makes them), the error decoded; otherwise a
// RemoteError whose kind is the code's name and whose text is `message`, which matches every
// target mapped to `code`, the program's and the library's (a kNotFound status matches
// no_such_file_or_directory). Where the encoded error is malformed, the RemoteError wraps the
// error that says so. No error for kOk.
[[nodiscard]] SENTINEL_API Error FromStatus(StatusCode code, std::string_view message,
                                            std::string_view details);

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_STATUS_H_
