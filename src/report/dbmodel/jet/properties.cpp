// Property blocks (MSysObjects.LvProp).
//
//   offset  size  content
//   0       4     "KKD\0" (Jet 3) or "MR2\0" (Jet 4, ACE)
//   4       ...   chunks:
//     +0  4  chunk length, itself included
//     +4  2  chunk type: 0x0080 the names, 0x0000 properties of the object,
//            0x0001 of a column, 0x0002 of an index
//   Names chunk, from +6: repeated (2-byte length, name).
//   Properties chunk, from +6:
//     +0  4  length of the set's header, itself included
//     +4  2  name length and the name (the column or index) when the header
//            is longer than 6 bytes
//     then, after the header, entries:
//       +0  2  entry length, itself included
//       +2  1  flags (0x01: DDL)
//       +3  1  Jet data type
//       +4  2  index into the names
//       +6  2  value length
//       +8     value
#include "report/dbmodel/jet/engine_internal.h"

namespace jetstruct::jet {
namespace {

constexpr uint16_t kNamesChunk = 0x0080;

// Whether a stored name is `name`, without decoding it: Jet 3 names of
// ASCII letters are one byte each, Jet 4 names UCS-2.
bool StoredNameIs(const FormatTable& format, std::span<const uint8_t> stored,
                  std::u16string_view name) {
  size_t width = format.jet3 ? 1 : 2;
  if (stored.size() != name.size() * width) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = format.jet3 ? stored[i] : static_cast<char16_t>(stored[2 * i] | (stored[2 * i + 1] << 8));
    if (c != name[i] || (format.jet3 && c >= 0x80)) return false;
  }
  return true;
}

std::u16string DecodeName(const State& state, const ByteReader& reader, size_t offset,
                          size_t* next) {
  size_t length = reader.U16(offset);
  std::u16string name = state.text->Decode(reader.Bytes(offset + 2, length));
  *next = offset + 2 + length;
  return name;
}

PropertySet DecodeSet(const State& state, uint16_t kind, const ByteReader& chunk,
                      const std::vector<std::u16string>& names, const std::vector<bool>& wanted) {
  PropertySet set;
  set.kind = kind;
  size_t header_length = chunk.U32(0);
  chunk.Require(0, header_length);
  chunk.Check(header_length >= 4);
  if (header_length > 6) {
    size_t unused;
    set.name = DecodeName(state, chunk.Sub(0, header_length), 4, &unused);
  }
  size_t offset = header_length;
  while (offset < chunk.size()) {
    size_t entry_length = chunk.U16(offset);
    chunk.Check(entry_length >= 8);
    ByteReader entry = chunk.Sub(offset, entry_length);
    offset += entry_length;
    size_t name_index = entry.U16(4);
    entry.Check(name_index < names.size());
    ByteReader value = entry.Sub(8, entry.U16(6));
    if (!wanted[name_index]) continue;
    Property& property = set.properties.emplace_back();
    property.flags = entry.U8(2);
    property.type = entry.U8(3);
    property.name = names[name_index];
    if (property.type == kTypeBoolean) {
      property.value = value.U8(0) != 0;
    } else {
      property.value = DecodeValue(state, property.type, value, LongValues::kInline, 0);
    }
  }
  return set;
}

}  // namespace

std::vector<PropertySet> DecodeProperties(const State& state, std::string_view block,
                                          std::span<const std::u16string_view> wanted_names) {
  std::vector<PropertySet> sets;
  if (block.empty()) return sets;
  ByteReader reader(std::span(reinterpret_cast<const uint8_t*>(block.data()), block.size()),
                    state.name);
  std::string_view magic = reader.Chars(0, 4);
  reader.Check(magic == std::string_view("KKD\0", 4) || magic == std::string_view("MR2\0", 4));
  std::vector<std::u16string> names;
  std::vector<bool> wanted;  // by name index
  size_t offset = 4;
  while (offset < reader.size()) {
    size_t chunk_length = reader.U32(offset);
    reader.Check(chunk_length >= 6);
    ByteReader chunk = reader.Sub(offset, chunk_length);
    uint16_t type = chunk.U16(4);
    ByteReader body = chunk.From(6);
    if (type == kNamesChunk) {
      size_t position = 0;
      while (position < body.size()) {
        size_t length = body.U16(position);
        auto stored = body.Bytes(position + 2, length);
        position += 2 + length;
        bool asked = wanted_names.empty();
        for (std::u16string_view name : wanted_names) {
          asked = asked || StoredNameIs(*state.format, stored, name);
        }
        wanted.push_back(asked);
        names.push_back(asked ? state.text->Decode(stored) : std::u16string());
      }
    } else if (type == kPropertiesOfObject || type == kPropertiesOfColumn ||
               type == kPropertiesOfIndex) {
      sets.push_back(DecodeSet(state, type, body, names, wanted));
    }
    offset += chunk_length;
  }
  return sets;
}

}  // namespace jetstruct::jet
