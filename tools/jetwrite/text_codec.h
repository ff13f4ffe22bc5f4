// Text as a file of a format stores it.
#ifndef JETSTRUCT_TOOLS_JETWRITE_TEXT_CODEC_H_
#define JETSTRUCT_TOOLS_JETWRITE_TEXT_CODEC_H_

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "jetwrite/description.h"

namespace jetstruct::jetwrite {

// Text as Jet 4 stores it: UCS-2, or compressed (0xFF 0xFE, then a byte a
// character) for text whose characters are all below U+0100.
std::string Ucs2(std::u16string_view text);
std::string Compressed(std::u16string_view text);

// Text as a file of the format stores it: Jet 4 in UCS-2 (compressed only
// where the writer asks for it), Jet 1/2 and Jet 3 in the database's code
// page.
class TextCodec {
 public:
  // Raises the writer's refusal for a code page iconv does not know.
  TextCodec(Format format, uint16_t code_page);
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  // Raises the writer's refusal for text the code page cannot hold.
  std::string Encode(std::u16string_view text) const;

 private:
  Format format_;
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace jetstruct::jetwrite

#endif  // JETSTRUCT_TOOLS_JETWRITE_TEXT_CODEC_H_
