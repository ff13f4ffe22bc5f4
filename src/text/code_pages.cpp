#include "text/code_pages.h"

#include "text/code_page_tables.inc"

namespace jetstruct::text {
namespace {

namespace tables = code_page_tables;

constexpr char16_t kNoCharacter = u'\uFFFF';

const tables::CodePageTable* TableOf(uint16_t code_page) {
  for (const tables::CodePageTable& table : tables::kTables) {
    if (table.code_page == code_page) return &table;
  }
  return nullptr;
}

}  // namespace

std::optional<std::u16string> DecodeCodePage(uint16_t code_page, std::string_view bytes) {
  const tables::CodePageTable* table = TableOf(code_page);
  if (table == nullptr) return std::nullopt;
  std::u16string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char16_t c = table->single[b];
    if (table->lead_row != nullptr && table->lead_row[b] != 0) {
      if (i + 1 == bytes.size()) return std::nullopt;
      const auto trail = static_cast<unsigned char>(bytes[++i]);
      if (trail < tables::kTrailFirst || trail >= tables::kTrailFirst + tables::kTrailCount) {
        return std::nullopt;
      }
      c = table->pairs[table->lead_row[b] - 1][trail - tables::kTrailFirst];
    }
    if (c == kNoCharacter) return std::nullopt;
    text.push_back(c);
  }
  return text;
}

}  // namespace jetstruct::text
