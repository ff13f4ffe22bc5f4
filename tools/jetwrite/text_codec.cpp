#include "jetwrite/text_codec.h"

#include "jetwrite/internal/bytes.h"
#include "jetwrite/layout.h"

namespace jetstruct::jetwrite {

std::string Ucs2(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) Put16(out, c);
  return out;
}

std::string Compressed(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

TextCodec::TextCodec(Format format, uint16_t code_page) : format_(format) {
  if (!HasJet4Layout(format)) {
    const std::string name = "CP" + std::to_string(code_page);
    converter_ = iconv_open(name.c_str(), "UTF-16LE");
    if (converter_ == reinterpret_cast<iconv_t>(-1)) Reject(u"code page not supported");
  }
}

TextCodec::~TextCodec() {
  if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
}

std::string TextCodec::Encode(std::u16string_view text) const {
  std::string utf16 = Ucs2(text);
  if (HasJet4Layout(format_)) return utf16;
  std::string out(utf16.size() * 2 + 8, '\0');
  char* in = utf16.data();
  size_t in_left = utf16.size();
  char* to = out.data();
  size_t to_left = out.size();
  iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter_, &in, &in_left, &to, &to_left) == static_cast<size_t>(-1)) {
    Reject(u"text has no form in the database's code page: " + std::u16string(text));
  }
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace jetstruct::jetwrite
