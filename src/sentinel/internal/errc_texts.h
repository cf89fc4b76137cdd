// internal/errc_texts.h: the text of each std::errc, for sentinel::Condition. Included by
// system_errors.h; nothing here is part of its interface.

#ifndef SENTINEL_ERRORS_INTERNAL_ERRC_TEXTS_H_
#define SENTINEL_ERRORS_INTERNAL_ERRC_TEXTS_H_

#ifndef SENTINEL_ERRORS_SYSTEM_ERRORS_H_
#error "internal/errc_texts.h is included by system_errors.h; include that instead"
#endif

namespace sentinel {
// Maps a std::errc to fixed English text, with no allocation, no locale and no call into the
// platform's own message functions. A constexpr array pairs conditions with string literals, and a
// lookup walks it from the front and hands back a view of the first match. The code here includes
// no headers, so the including file must already have brought in std::errc, std::string_view,
// std::to_array and SENTINEL_IMAGE_LOCAL. It must also have brought in the errno macros, since the
// preprocessor tests them: a guarded entry whose macro is not defined at that point drops out
// silently, and its condition then gets the fallback text.
inline namespace v1 {
namespace internal {

// One row of the table. It stays an aggregate of two literal types, so that std::to_array can
// build the table from braced pairs while compiling and work out its length, which varies with the
// guarded rows.
struct ErrcText {
  // The key, which need not be unique: two enumerators may stand for one number on some platforms.
  std::errc condition;
  // A view of a string literal, so the row owns nothing and copying the view never copies
  // characters.
  std::string_view text;
};

// Each condition's name, in words. A standard library leaves out those its platform has no error
// number for, and so does the table; the four that C++23 deprecates are not in it.
SENTINEL_IMAGE_LOCAL inline constexpr auto kErrcTexts = std::to_array<ErrcText>({
    {std::errc::address_family_not_supported, "address family not supported"},
    {std::errc::address_in_use, "address in use"},
    {std::errc::address_not_available, "address not available"},
    {std::errc::already_connected, "already connected"},
    {std::errc::argument_list_too_long, "argument list too long"},
    {std::errc::argument_out_of_domain, "argument out of domain"},
    {std::errc::bad_address, "bad address"},
    {std::errc::bad_file_descriptor, "bad file descriptor"},
#ifdef EBADMSG
    {std::errc::bad_message, "bad message"},
#endif
    {std::errc::broken_pipe, "broken pipe"},
    {std::errc::connection_aborted, "connection aborted"},
    {std::errc::connection_already_in_progress, "connection already in progress"},
    {std::errc::connection_refused, "connection refused"},
    {std::errc::connection_reset, "connection reset"},
    {std::errc::cross_device_link, "cross device link"},
    {std::errc::destination_address_required, "destination address required"},
    {std::errc::device_or_resource_busy, "device or resource busy"},
    {std::errc::directory_not_empty, "directory not empty"},
    {std::errc::executable_format_error, "executable format error"},
    {std::errc::file_exists, "file exists"},
    {std::errc::file_too_large, "file too large"},
    {std::errc::filename_too_long, "filename too long"},
    {std::errc::function_not_supported, "function not supported"},
    {std::errc::host_unreachable, "host unreachable"},
#ifdef EIDRM
    {std::errc::identifier_removed, "identifier removed"},
#endif
    {std::errc::illegal_byte_sequence, "illegal byte sequence"},
    {std::errc::inappropriate_io_control_operation, "inappropriate I/O control operation"},
    {std::errc::interrupted, "interrupted"},
    {std::errc::invalid_argument, "invalid argument"},
    {std::errc::invalid_seek, "invalid seek"},
    {std::errc::io_error, "I/O error"},
    {std::errc::is_a_directory, "is a directory"},
    {std::errc::message_size, "message size"},
    {std::errc::network_down, "network down"},
    {std::errc::network_reset, "network reset"},
    {std::errc::network_unreachable, "network unreachable"},
    {std::errc::no_buffer_space, "no buffer space"},
#ifdef ECHILD
    {std::errc::no_child_process, "no child process"},
#endif
#ifdef ENOLINK
    {std::errc::no_link, "no link"},
#endif
    {std::errc::no_lock_available, "no lock available"},
#ifdef ENOMSG
    {std::errc::no_message, "no message"},
#endif
    {std::errc::no_protocol_option, "no protocol option"},
#ifdef ENOSPC
    {std::errc::no_space_on_device, "no space on device"},
#endif
    {std::errc::no_such_device_or_address, "no such device or address"},
    {std::errc::no_such_device, "no such device"},
    {std::errc::no_such_file_or_directory, "no such file or directory"},
    {std::errc::no_such_process, "no such process"},
    {std::errc::not_a_directory, "not a directory"},
    {std::errc::not_a_socket, "not a socket"},
    {std::errc::not_connected, "not connected"},
    {std::errc::not_enough_memory, "not enough memory"},
#ifdef ENOTSUP
    {std::errc::not_supported, "not supported"},
#endif
#ifdef ECANCELED
    {std::errc::operation_canceled, "operation canceled"},
#endif
    {std::errc::operation_in_progress, "operation in progress"},
#ifdef EPERM
    {std::errc::operation_not_permitted, "operation not permitted"},
#endif
    {std::errc::operation_not_supported, "operation not supported"},
#ifdef EWOULDBLOCK
    {std::errc::operation_would_block, "operation would block"},
#endif
#ifdef EOWNERDEAD
    {std::errc::owner_dead, "owner dead"},
#endif
    {std::errc::permission_denied, "permission denied"},
#ifdef EPROTO
    {std::errc::protocol_error, "protocol error"},
#endif
    {std::errc::protocol_not_supported, "protocol not supported"},
    {std::errc::read_only_file_system, "read only file system"},
    {std::errc::resource_deadlock_would_occur, "resource deadlock would occur"},
    {std::errc::resource_unavailable_try_again, "resource unavailable try again"},
    {std::errc::result_out_of_range, "result out of range"},
#ifdef ENOTRECOVERABLE
    {std::errc::state_not_recoverable, "state not recoverable"},
#endif
#ifdef ETXTBSY
    {std::errc::text_file_busy, "text file busy"},
#endif
#ifdef ETIMEDOUT
    {std::errc::timed_out, "timed out"},
#endif
    {std::errc::too_many_files_open_in_system, "too many files open in system"},
    {std::errc::too_many_files_open, "too many files open"},
    {std::errc::too_many_links, "too many links"},
    {std::errc::too_many_symbolic_link_levels, "too many symbolic link levels"},
#ifdef EOVERFLOW
    {std::errc::value_too_large, "value too large"},
#endif
    {std::errc::wrong_protocol_type, "wrong protocol type"},
});

using ErrcValue = std::underlying_type_t<std::errc>;

// The largest value of a condition in the table: they are the platform's error numbers, small
// and positive everywhere.
inline constexpr ErrcValue kLargestErrc = [] {
  ErrcValue largest = 0;
  for (const ErrcText& entry : kErrcTexts) {
    largest = std::max(largest, static_cast<ErrcValue>(entry.condition));
  }
  return largest;
}();
static_assert(kLargestErrc < 4096 && kErrcTexts.size() < 255,
              "the index of the conditions' texts is an array of bytes, one for each value");

// For each value of a condition, where its text is in the table, or kNoText. Where two names
// share a value (EAGAIN and EWOULDBLOCK, on some platforms), the first in the table gives it.
inline constexpr std::uint8_t kNoText = 0xFF;
SENTINEL_IMAGE_LOCAL inline constexpr auto kErrcIndex = [] {
  std::array<std::uint8_t, static_cast<std::size_t>(kLargestErrc) + 1> index{};
  index.fill(kNoText);
  for (std::size_t i = kErrcTexts.size(); i-- > 0;) {
    const auto value = static_cast<ErrcValue>(kErrcTexts.at(i).condition);
    if (value >= 0) {
      index.at(static_cast<std::size_t>(value)) = static_cast<std::uint8_t>(i);
    }
  }
  return index;
}();

// The text of `condition`, found by its value; a condition that the table does not have is "an
// error condition".
constexpr std::string_view TextOf(std::errc condition) noexcept {
  const auto value = static_cast<ErrcValue>(condition);
  if (value < 0 || value > kLargestErrc) {
    return "an error condition";
  }
  const std::uint8_t at = kErrcIndex.at(static_cast<std::size_t>(value));
  return at == kNoText ? "an error condition" : kErrcTexts.at(at).text;
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_ERRC_TEXTS_H_
