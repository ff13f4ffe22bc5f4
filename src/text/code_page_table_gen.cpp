// Writes the code page tables of the build from the C library's converters:
// code page 932 both ways (for the page and for Jet 3 text) and, for
// decoding Jet 3 text, the other Windows code pages a Jet 3 header can name
// (but 1252, below). Run once when the project is built, so that the program itself never
// opens a converter (a static program would load the C library's converter
// modules at run time for it).
//
// First output, cp932_table.inc: inside namespace
// jetstruct::text::cp932_table, CP932 agreeing with Windows' own table
// (the NEC and IBM extension rows included):
//   kSingle[256]      character of each one-byte code, kNone where unassigned
//                     or where the byte leads a two-byte code; the five
//                     bytes of kRoundTripBytes have Windows' stand-ins
//   kRoundTripBytes[] those five bytes: unassigned, but kept through a trip
//                     to text and back
//   kLeadRow[256]     1 + row index in kDouble for a lead byte, 0 otherwise
//   kDouble[rows][kTrailCount]  character of lead/trail, trail from kTrailFirst
//   kEncode[65536]    code of each character (byte, or lead * 256 + trail),
//                     '?' where the character has no cp932 form, as the
//                     encoder writes it: it need not test for that case;
//                     the stand-ins of kRoundTripBytes give their bytes
//
// Second output, code_page_tables.inc: inside namespace
// jetstruct::text::code_page_tables, for each of the other code pages
// kSingle<N>, and for the two-byte ones kLeadRow<N> and kDouble<N>, laid out
// as above with the trails 0x40-0xFE, and kTables: one CodePageTable for
// each. 0xFFFF stands for no character.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kNoCharacter = 0xFFFF;

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value is (iconv_t)-1
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "code_page_table_gen: iconv_open(%s, %s) failed\n", to.c_str(), from.c_str());
      std::exit(1);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The converted bytes when the whole input converts, nothing otherwise.
  std::optional<std::string> Convert(const std::string& in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string input = in;
    char out[16];
    char* in_ptr = input.data();
    size_t in_left = input.size();
    char* out_ptr = out;
    size_t out_left = sizeof out;
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0) {
      return std::nullopt;
    }
    if (iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, out_ptr);
  }

 private:
  iconv_t cd_;
};

// One UTF-16LE code unit, when `bytes` decodes to exactly one.
std::optional<unsigned> OneUnit(const std::optional<std::string>& bytes) {
  if (!bytes || bytes->size() != 2) return std::nullopt;
  return static_cast<unsigned char>((*bytes)[0]) |
         static_cast<unsigned>(static_cast<unsigned char>((*bytes)[1])) << 8;
}

using ByteRanges = std::vector<std::pair<unsigned, unsigned>>;

bool InRanges(unsigned b, const ByteRanges& ranges) {
  for (const auto& [first, last] : ranges) {
    if (b >= first && b <= last) return true;
  }
  return false;
}

// How one code page decodes: each byte alone, and each lead byte with each
// trail of [trail_first, trail_last].
struct DecodeTable {
  std::vector<unsigned> single = std::vector<unsigned>(256, kNoCharacter);
  std::vector<unsigned> lead_row = std::vector<unsigned>(256, 0);
  std::vector<std::vector<unsigned>> rows;
};

// Lead bytes are fixed by the code page, assigned characters or not.
DecodeTable MakeDecodeTable(const std::string& code_page, const ByteRanges& leads, unsigned trail_first,
                            unsigned trail_last) {
  Converter decoder("UTF-16LE", code_page);
  DecodeTable table;
  for (unsigned b = 0; b < 256; ++b) {
    if (!InRanges(b, leads)) {
      if (auto unit = OneUnit(decoder.Convert(std::string(1, static_cast<char>(b))))) {
        table.single[b] = *unit;
      }
      continue;
    }
    std::vector<unsigned> row(trail_last - trail_first + 1, kNoCharacter);
    for (unsigned t = trail_first; t <= trail_last; ++t) {
      std::string pair{static_cast<char>(b), static_cast<char>(t)};
      if (auto unit = OneUnit(decoder.Convert(pair))) row[t - trail_first] = *unit;
    }
    table.rows.push_back(row);
    table.lead_row[b] = static_cast<unsigned>(table.rows.size());
  }
  return table;
}

void PrintList(FILE* out, const std::vector<unsigned>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    std::fprintf(out, "%s0x%04X,", i % 12 == 0 ? "\n  " : " ", values[i]);
  }
}

// kSingle, kLeadRow and kDouble of `table`, each name followed by `suffix`.
void PrintDecodeTable(FILE* out, const DecodeTable& table, const std::string& suffix,
                      const char* trail_count) {
  std::fprintf(out, "inline constexpr char16_t kSingle%s[256] = {", suffix.c_str());
  PrintList(out, table.single);
  if (table.rows.empty()) {
    std::fprintf(out, "\n};\n\n");
    return;
  }
  std::fprintf(out, "\n};\n\ninline constexpr unsigned char kLeadRow%s[256] = {", suffix.c_str());
  PrintList(out, table.lead_row);
  std::fprintf(out, "\n};\n\ninline constexpr char16_t kDouble%s[%zu][%s] = {", suffix.c_str(),
               table.rows.size(), trail_count);
  for (const auto& row : table.rows) {
    std::fprintf(out, "\n {");
    PrintList(out, row);
    std::fprintf(out, "\n },");
  }
  std::fprintf(out, "\n};\n\n");
}

FILE* OpenOutput(const char* path) {
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  return out;
}

// The five one-byte codes that code page 932 leaves unassigned, with the
// characters Windows' table still reads them as, and writes back as them,
// so that any byte of a name survives the trip to text and back: 0x80 the
// C1 control of the same number, 0xA0 and 0xFD-0xFF the private-use
// U+F8F0-U+F8F3. The C library's converter refuses them both ways.
constexpr std::pair<unsigned, unsigned> kRoundTripBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

bool WriteCp932(const char* path) {
  constexpr unsigned kTrailFirst = 0x40;
  constexpr unsigned kTrailLast = 0xFC;
  DecodeTable decode = MakeDecodeTable("CP932", {{0x81, 0x9F}, {0xE0, 0xFC}}, kTrailFirst, kTrailLast);

  Converter encoder("CP932", "UTF-16LE");
  std::vector<unsigned> encode(0x10000, '?');
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string unit{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    auto bytes = encoder.Convert(unit);
    if (!bytes || bytes->empty() || bytes->size() > 2) continue;
    unsigned code = static_cast<unsigned char>((*bytes)[0]);
    if (bytes->size() == 2) code = code << 8 | static_cast<unsigned char>((*bytes)[1]);
    encode[c] = code;
  }
  for (const auto& [byte, character] : kRoundTripBytes) {
    if (decode.single[byte] != kNoCharacter || encode[character] != '?') {
      std::fprintf(stderr, "code_page_table_gen: CP932 assigns 0x%02X or U+%04X already\n", byte, character);
      return false;
    }
    decode.single[byte] = character;
    encode[character] = byte;
  }

  FILE* out = OpenOutput(path);
  std::fprintf(out,
               "// Generated by code_page_table_gen from the C library's CP932 converter.\n"
               "// Do not edit.\n"
               "namespace jetstruct::text::cp932_table {\n\n"
               "inline constexpr unsigned kTrailFirst = 0x%X;\n"
               "inline constexpr unsigned kTrailCount = %u;\n"
               "inline constexpr unsigned kRowCount = %zu;\n\n",
               kTrailFirst, kTrailLast - kTrailFirst + 1, decode.rows.size());
  PrintDecodeTable(out, decode, "", "kTrailCount");
  std::fprintf(out, "inline constexpr unsigned char kRoundTripBytes[] = {");
  for (const auto& [byte, character] : kRoundTripBytes) std::fprintf(out, " 0x%02X,", byte);
  std::fprintf(out, " };\n\n");
  std::fprintf(out, "inline constexpr unsigned short kEncode[0x10000] = {");
  PrintList(out, encode);
  std::fprintf(out, "\n};\n\n}  // namespace jetstruct::text::cp932_table\n");
  return std::fclose(out) == 0;
}

// The Windows code pages besides 932 and 1252 that a Jet 3 header names,
// with the lead bytes of the two-byte ones. 1252 is the engine's own table:
// Windows reads its five unassigned bytes as C1 controls, which the C
// library's converter refuses.
struct CodePage {
  unsigned number;
  ByteRanges leads;
};
const CodePage kCodePages[] = {
    {874, {}},  {936, {{0x81, 0xFE}}}, {949, {{0x81, 0xFE}}}, {950, {{0x81, 0xFE}}},
    {1250, {}}, {1251, {}}, {1253, {}}, {1254, {}}, {1255, {}}, {1256, {}}, {1257, {}}, {1258, {}},
};

bool WriteOtherCodePages(const char* path) {
  constexpr unsigned kTrailFirst = 0x40;
  constexpr unsigned kTrailLast = 0xFE;
  FILE* out = OpenOutput(path);
  std::fprintf(out,
               "// Generated by code_page_table_gen from the C library's converters.\n"
               "// Do not edit.\n"
               "namespace jetstruct::text::code_page_tables {\n\n"
               "inline constexpr unsigned kTrailFirst = 0x%X;\n"
               "inline constexpr unsigned kTrailCount = %u;\n\n"
               "// One code page: the character of each byte alone and, for a two-byte\n"
               "// code page, each lead byte's row (1 + index into pairs; 0: no lead\n"
               "// byte) and the rows of characters by trail.\n"
               "struct CodePageTable {\n"
               "  unsigned short code_page;\n"
               "  const char16_t* single;\n"
               "  const unsigned char* lead_row;  // null: one byte, one character\n"
               "  const char16_t (*pairs)[kTrailCount];\n"
               "};\n\n",
               kTrailFirst, kTrailLast - kTrailFirst + 1);
  std::string entries;
  for (const CodePage& code_page : kCodePages) {
    const std::string number = std::to_string(code_page.number);
    const DecodeTable table = MakeDecodeTable("CP" + number, code_page.leads, kTrailFirst, kTrailLast);
    PrintDecodeTable(out, table, number, "kTrailCount");
    entries += "    {";
    entries += number;
    entries += ", kSingle";
    entries += number;
    if (table.rows.empty()) {
      entries += ", nullptr, nullptr},\n";
    } else {
      entries += ", kLeadRow";
      entries += number;
      entries += ", kDouble";
      entries += number;
      entries += "},\n";
    }
  }
  std::fprintf(out, "inline constexpr CodePageTable kTables[] = {\n%s};\n\n", entries.c_str());
  std::fprintf(out, "}  // namespace jetstruct::text::code_page_tables\n");
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: code_page_table_gen CP932_OUTPUT CODE_PAGES_OUTPUT\n");
    return 2;
  }
  return WriteCp932(argv[1]) && WriteOtherCodePages(argv[2]) ? 0 : 1;
}
