// Pieces of the engine shared between its source files: the page store, the
// text decoder and the state behind a Database.
#ifndef JETSTRUCT_JET_INTERNAL_ENGINE_INTERNAL_H_
#define JETSTRUCT_JET_INTERNAL_ENGINE_INTERNAL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jet/database.h"
#include "jet/format.h"
#include "jet/internal/byte_reader.h"

namespace jetstruct::jet {

// Where the bytes of the file come from: an open file or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Fills `out` from `offset`; false when the bytes cannot be read.
  virtual bool Read(uint64_t offset, std::span<uint8_t> out) const = 0;
};

std::unique_ptr<ByteSource> MemorySource(std::string_view bytes);

// One page, decrypted, kept alive while a reader of it is in use.
class Page {
 public:
  Page(std::shared_ptr<const uint8_t[]> bytes, size_t size, uint32_t number,
       const std::u16string& database_name)
      : bytes_(std::move(bytes)),
        number_(number),
        reader_({bytes_.get(), size}, database_name, number) {}
  uint32_t number() const { return number_; }
  const ByteReader& reader() const { return reader_; }

 private:
  std::shared_ptr<const uint8_t[]> bytes_;
  uint32_t number_;
  ByteReader reader_;
};

// Reads pages on demand and keeps the ones read; decrypts the pages but the
// header page of an encrypted database (RC4, keyed by the page key XOR the
// page number).
class PageStore {
 public:
  PageStore(std::unique_ptr<ByteSource> source, size_t page_size,
            std::optional<uint32_t> page_key, const std::u16string& database_name);

  uint32_t page_count() const { return page_count_; }
  size_t page_size() const { return page_size_; }
  // Raises 3049 for a page past the end of the file.
  Page Read(uint32_t number) const;

 private:
  std::unique_ptr<ByteSource> source_;
  size_t page_size_;
  std::optional<uint32_t> page_key_;  // none: pages stored as they are
  uint32_t page_count_;
  const std::u16string* database_name_;
  mutable std::unordered_map<uint32_t, std::shared_ptr<const uint8_t[]>> cache_;
  // The page after the last ones read from the source (none at first), and
  // how many pages a miss on it reads.
  mutable uint32_t next_in_run_ = UINT32_MAX;
  mutable size_t next_run_ = 1;
};

// Stored text to the process's 16-bit text: UCS-2 (compressed or not), or
// text in the database's code page where the format stores it so (Jet 3).
class TextDecoder {
 public:
  TextDecoder(bool in_code_page, uint16_t code_page)
      : in_code_page_(in_code_page), code_page_(code_page) {}
  std::u16string Decode(std::span<const uint8_t> bytes) const;
  // The same into `out`, whose old content goes (its buffer is reused).
  void DecodeInto(std::span<const uint8_t> bytes, std::u16string& out) const;
  uint16_t code_page() const { return code_page_; }

 private:
  bool in_code_page_;
  uint16_t code_page_;
};

// Code page of text when the header gives none: the Windows ANSI code page
// of the database's sort order language.
uint16_t CodePageOfSortOrder(uint16_t lcid);

// UCS-2 little-endian text, or the compressed form (leading FF FE), into
// `out`.
void DecodeUnicodeText(std::span<const uint8_t> bytes, std::u16string& out);
// Single- or double-byte code page text, into `out`; 1252 and 932 built in.
void DecodeCodePageText(std::span<const uint8_t> bytes, uint16_t code_page, std::u16string& out);

// The header page as read: what it says and the format it names, before
// the checks of what it may forbid.
struct HeaderReading {
  HeaderFacts facts;
  const FormatTable* format = nullptr;
  std::vector<uint8_t> password;  // unmasked; empty where the version has none
  bool office_encrypted = false;  // ACE: an Office encryption description is present
};
// Recognizes the version of the file from its header page and reads it.
// Raises 3343 for no Jet file, 3049 for a header cut short, 3051 when the
// bytes cannot be read.
HeaderReading ReadHeader(const ByteSource& source, const std::u16string& db);
// Jet 1/2: the reading of `head` (page 0, or as much of it as there is,
// decrypted in place if encrypted), none when it is no Jet 1/2 header.
std::optional<HeaderReading> ReadJet2Header(std::span<uint8_t> head, const std::u16string& db);
// What a header that reads may still forbid: raises 3031 for a database
// password, 3161 for pages encrypted under a password.
void CheckHeader(HeaderReading& header, const std::u16string& db);

struct Jet2Schema;  // Jet 1/2: the columns and indexes the catalog rows give

struct DatabaseState {
  std::u16string name;
  bool writable = false;  // the process may write the file
  const FormatTable* format = nullptr;
  HeaderFacts header;
  std::unique_ptr<PageStore> pages;
  std::unique_ptr<TextDecoder> text;
  // MSysObjects' definition, once the catalog is read: a report reads it
  // again as one of the tables.
  std::optional<TableDefinition> catalog_definition;
  // Jet 1/2: MSysColumns and MSysIndexes, read once for every table.
  mutable std::shared_ptr<const Jet2Schema> jet2_schema;
};

// The first page of MSysObjects' definition.
inline constexpr uint32_t kCatalogPage = 2;

using State = DatabaseState;

// The page of MSysObjects' definition (Jet 1/2: its header page).
inline uint32_t CatalogPage(const State& state) {
  return state.format->rows_chained ? kJet2ObjectsTable : kCatalogPage;
}

// A row located by a row pointer (row number in the low byte, page number in
// the upper three bytes) or by page and row number.
struct RowLocation {
  uint32_t page = 0;
  uint32_t row = 0;
};
inline RowLocation RowPointer(uint32_t pointer) { return {pointer >> 8, pointer & 0xFFu}; }

// The bytes of one row on a data or long-value page, and its flags.
struct RowBytes {
  Page page;
  size_t start = 0;
  size_t length = 0;
  bool deleted = false;
  bool overflow = false;
  ByteReader reader() const { return page.reader().Sub(start, length); }
};
RowBytes ReadRowBytes(const State& state, RowLocation location);

TableDefinition DecodeTableDefinition(const State& state, uint32_t tdef_page);
// Jet 1/2: the definition of the table of that id (its header page), from
// the rows of MSysColumns and MSysIndexes.
TableDefinition DecodeJet2TableDefinition(const State& state, uint32_t table_id);
void VisitRows(const State& state, const TableDefinition& table,
               std::span<const std::u16string_view> column_names, const RowVisitor& visit);
std::vector<Row> DecodeRows(const State& state, const TableDefinition& table,
                            std::span<const std::u16string_view> column_names);
// The bytes of a long value (Memo, OLE): in place on their page when stored
// in one piece, joined when stored as a chain.
class LongValue {
 public:
  LongValue(std::optional<Page> page, std::span<const uint8_t> in_place)
      : page_(std::move(page)), in_place_(in_place) {}
  explicit LongValue(Bytes joined) : joined_(std::move(joined)), is_joined_(true) {}
  std::span<const uint8_t> bytes() const {
    return is_joined_ ? std::span(reinterpret_cast<const uint8_t*>(joined_.data()), joined_.size())
                      : in_place_;
  }

 private:
  std::optional<Page> page_;  // keeps a value stored on another page alive
  std::span<const uint8_t> in_place_;
  Bytes joined_;
  bool is_joined_ = false;
};
// `field` is the 12-byte long value field of a row (and what follows it
// when the value is stored in the row).
LongValue ReadLongValue(const State& state, const ByteReader& field);
LongValue ReadJet2LongValue(const State& state, const ByteReader& field);

// Where a Memo or OLE value's bytes are: a long value field of a row, or the
// bytes themselves (property blocks).
enum class LongValues { kInRow, kInline };
// A stored value of a Jet type (not Boolean, whose value a row keeps in its
// null mask). Raises 3049 when the bytes are too few for the type.
Value DecodeValue(const State& state, uint8_t type, const ByteReader& data,
                  LongValues long_values, uint8_t scale);
std::vector<PropertySet> DecodeProperties(const State& state, std::string_view block,
                                          std::span<const std::u16string_view> wanted);

}  // namespace jetstruct::jet

#endif  // JETSTRUCT_JET_INTERNAL_ENGINE_INTERNAL_H_
