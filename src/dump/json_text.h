// JSON text as the dump writes it: UTF-8, two blanks of indent per level,
// one member or element a line, members in the order they are given.
#ifndef JETSTRUCT_DUMP_JSON_TEXT_H_
#define JETSTRUCT_DUMP_JSON_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace jetstruct::dump {

// `text` as a JSON string, quotes included, appended to `out`. Quotes,
// backslashes and the control characters U+0000 to U+001F are escaped
// (\b \f \n \r \t, the others as \u00XX); every other character is
// written in UTF-8 as the file-system path of a name is (text/utf8.h):
// a surrogate pair as its character, and a surrogate without its partner,
// which UTF-8 cannot carry, as U+FFFD. The output is always valid UTF-8.
void AppendJsonString(std::string& out, std::u16string_view text);

// A member's key as it is written, `"Name": `, made when the program is
// compiled and kept in room of a fixed size, so that it is copied with a few
// moves rather than a call: 5% of the dump of a small database (callgrind).
// Keys are ASCII and given as they stand. No key: an element of an array.
class JsonKey {
 public:
  static constexpr size_t kRoom = 24;

  constexpr JsonKey() = default;
  template <size_t N>
  consteval JsonKey(const char (&key)[N]) : size_(static_cast<uint8_t>(N + 3)) {
    static_assert(N + 3 <= kRoom, "a longer key than the room kept for one");
    text_[0] = '"';
    for (size_t i = 0; i + 1 < N; ++i) text_[i + 1] = key[i];
    text_[N] = '"';
    text_[N + 1] = ':';
    text_[N + 2] = ' ';
  }

  bool empty() const { return size_ == 0; }
  // kRoom bytes, of which size() are the key's.
  const char* text() const { return text_; }
  size_t size() const { return size_; }

 private:
  char text_[kRoom] = {};
  uint8_t size_ = 0;
};

struct ShortValue;

// Builds one JSON value; a member call inside an array (no key) writes an
// element.
class JsonText {
 public:
  JsonText();

  void OpenObject(const JsonKey& key = {});
  void OpenArray(const JsonKey& key = {});
  // Closes the innermost object or array; an empty one stays on one line.
  void Close(char closing);
  void CloseObject() { Close('}'); }
  void CloseArray() { Close(']'); }

  void String(const JsonKey& key, std::u16string_view text);
  void Number(const JsonKey& key, int32_t number);
  // The shortest decimal form that reads back as `number`; null for an
  // infinity or NaN, which JSON cannot write.
  void Number(const JsonKey& key, double number);
  void Truth(const JsonKey& key, bool truth);
  void Null(const JsonKey& key);
  // ASCII written as it stands: a form that needs no escaping, such as a date.
  void QuotedAscii(const JsonKey& key, std::string_view ascii);

  // The text, with a newline after its last line; valid while this lives,
  // and not copied, as it may be large. After Spill, the text since.
  std::string_view Finish();

  // The text made so far, handed to `sink` and dropped, so that the buffer
  // is used again for what follows.
  template <typename Sink>
  void Spill(Sink&& sink) {
    sink(std::string_view(bytes_.get(), size_));
    spilled_ = spilled_ || size_ != 0;
    size_ = 0;
  }
  // Bytes held (not yet spilled).
  size_t size() const { return size_; }

 private:
  // The comma after the previous member, the line break and indent, and the
  // key; returns where the value's bytes go, with room for `value_size`.
  char* Start(const JsonKey& key, size_t value_size);
  // A member whose value is written as it stands.
  void Put(const JsonKey& key, std::string_view value);
  void PutShort(const JsonKey& key, const ShortValue& value);
  // Room for `size` more bytes after the text so far.
  char* Room(size_t size);
  // The buffer grown (or made) to `capacity` bytes, the text kept.
  void Resize(size_t capacity);

  // The text is made in a buffer of its own rather than a std::string, whose
  // resize fills every byte it adds before the text is written over it, and
  // is handed over where it was made. It grows with realloc, which moves a
  // large buffer's pages (mremap) rather than copying its bytes into fresh
  // ones: a database's JSON may run to a hundred megabytes.
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<char, Free> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool spilled_ = false;  // the text's first line has gone out already
  int depth_ = 0;
  bool after_value_ = false;
};

}  // namespace jetstruct::dump

#endif  // JETSTRUCT_DUMP_JSON_TEXT_H_
