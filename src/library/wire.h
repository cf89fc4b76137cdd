// library/wire.h: the numbers and byte strings that the encoding and the status details are
// written in: varints of seven bits a byte, least significant first, and strings as a varint
// length and the bytes. Not installed.

#ifndef SENTINEL_LIBRARY_WIRE_H_
#define SENTINEL_LIBRARY_WIRE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sentinel {
inline namespace v1 {
namespace internal {

inline void AppendVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7fU) | 0x80U);
    value >>= 7U;
  }
  out += static_cast<char>(value);
}

inline void AppendBytes(std::string& out, std::string_view bytes) {
  AppendVarint(out, bytes.size());
  out.append(bytes);
}

// Bytes read from the start, each read checked against what is left.
class Reader {
 public:
  explicit Reader(std::string_view bytes) noexcept : bytes_(bytes) {}

  [[nodiscard]] std::size_t At() const noexcept { return at_; }
  [[nodiscard]] bool AtEnd() const noexcept { return at_ == bytes_.size(); }

  bool Byte(unsigned char& out) noexcept {
    if (at_ == bytes_.size()) {
      return false;
    }
    out = static_cast<unsigned char>(bytes_[at_++]);
    return true;
  }
  // False where the bytes end first, or the number takes more than 64 bits.
  bool Varint(std::uint64_t& out) noexcept {
    out = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      unsigned char byte = 0;
      if (!Byte(byte)) {
        return false;
      }
      const std::uint64_t bits = byte & 0x7fU;
      if (shift == 63 && bits > 1) {
        return false;
      }
      out |= bits << shift;
      if ((byte & 0x80U) == 0) {
        return true;
      }
    }
    return false;
  }
  bool Skip(std::size_t count) noexcept {
    if (count > bytes_.size() - at_) {
      return false;
    }
    at_ += count;
    return true;
  }
  bool Bytes(std::string_view& out) noexcept {
    std::uint64_t size = 0;
    if (!Varint(size) || size > bytes_.size() - at_) {
      return false;
    }
    out = bytes_.substr(at_, static_cast<std::size_t>(size));
    at_ += static_cast<std::size_t>(size);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_WIRE_H_
