// Little-endian integers appended to, set in, or read from a byte string.
#ifndef JETSTRUCT_TOOLS_JETWRITE_INTERNAL_BYTES_H_
#define JETSTRUCT_TOOLS_JETWRITE_INTERNAL_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace jetstruct::jetwrite {

// Builds and patches little-endian fields in byte strings: the Put functions append, each wider
// one passing its low half on first, and the Set functions overwrite bytes already there.
inline void Put8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
inline void Put16(std::string& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v);
  Put16(out, v >> 16);
}
inline void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}
// Copies the bit pattern, not the numeric value: 1.0 ends in the bytes F0 3F.
inline void PutDouble(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  Put64(out, bits);
}
// Needs at + 2 <= out.size(), since operator[] does not grow the string.
inline void Set16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Set32(std::string& out, size_t at, uint32_t v) {
  Set16(out, at, v & 0xFFFF);
  Set16(out, at + 2, v >> 16);
}
inline uint32_t Get16(const std::string& in, size_t at) {
  // Without the uint8_t casts, a signed char 0x80 would widen to 0xFFFFFF80; at() throws past the
  // end.
  return static_cast<uint8_t>(in.at(at)) | static_cast<uint32_t>(static_cast<uint8_t>(in.at(at + 1))) << 8;
}

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_INTERNAL_BYTES_H_
