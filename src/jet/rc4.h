// RC4, the stream cipher the file format uses twice: with a fixed key to
// mask part of the header page, and with the database key XOR the page
// number to encrypt the pages of an "encrypted" database (Jet 1/2 with a
// fixed key XORed in too, and its header page under the fixed key).
#ifndef JETSTRUCT_JET_RC4_H_
#define JETSTRUCT_JET_RC4_H_

#include <cstdint>
#include <span>

namespace jetstruct::jet {

// XORs `bytes` in place with the RC4 key stream of `key`.
void ApplyRc4(std::span<const uint8_t> key, std::span<uint8_t> bytes);
// The same with the 4 bytes of `key`, little-endian: the page keys.
void ApplyRc4(uint32_t key, std::span<uint8_t> bytes);

}  // namespace jetstruct::jet

#endif  // JETSTRUCT_JET_RC4_H_
