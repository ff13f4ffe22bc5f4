// Where things are in each version of the file format, and how it stores
// them. One table per version (Jet 1/2; Jet 3; Jet 4; and ACE, whose layout
// is Jet 4's and which differs in its encryption alone), chosen once when
// the database is opened; decoders take every version-dependent offset, size and
// encoding from it and never ask which version they read. The layouts
// themselves are written down above their decoders. Public, with the
// constants below, for whatever writes the format and must agree with the
// reader (the project's Jet writer).
#ifndef JETSTRUCT_JET_FORMAT_H_
#define JETSTRUCT_JET_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jetstruct::jet {

struct FormatTable {
  size_t page_size;
  // Stored text is in the database's code page (one byte an ASCII letter);
  // else UCS-2, compressed or not.
  bool text_in_code_page;

  // Header page: length of the region masked with the fixed RC4 stream
  // (from kHeaderMaskStart); where the code page, the page key (0: none as
  // such; Jet 1/2 derives its own, below) and the database password are,
  // and the password's length (0: none in this version).
  size_t header_mask_length;
  size_t header_code_page;
  size_t header_page_key;
  size_t header_password;
  size_t password_length;
  size_t header_sort_order;
  size_t header_sort_order_version;  // 0: none in this version
  size_t header_creation_date;       // 0: none; where there is one, it masks the password
  size_t header_encryption_description;  // length of the Office one; 0: none in this version
  // A page key in the header is the RC4 key of the pages; else a file with
  // one is encrypted under a password.
  bool page_key_is_rc4;

  // Data and long-value pages: row count and the first row offset entry.
  size_t data_row_count;
  size_t data_row_table;

  // Table definition (offsets in the definition with its pages joined).
  size_t tdef_row_count;
  size_t tdef_table_type;
  size_t tdef_max_columns;
  size_t tdef_variable_columns;
  size_t tdef_column_count;
  size_t tdef_logical_index_count;
  size_t tdef_real_index_count;
  size_t tdef_usage_map;        // row pointer to the map of the table's pages
  size_t tdef_real_index_stats; // start of the per-real-index statistics
  size_t real_index_stats_size;
  size_t real_index_unique_count;  // in a statistics entry

  // Column entry.
  size_t column_entry_size;
  size_t column_type;
  size_t column_number;
  size_t column_variable_index;
  size_t column_id;
  size_t column_sort_order;
  size_t column_sort_order_version;  // 0: none in this version
  size_t column_code_page;           // 0: none in this version
  size_t column_precision;
  size_t column_scale;
  size_t column_complex_id;          // 0: none in this version
  size_t column_flags;
  size_t column_extra_flags;         // 0: none in this version
  size_t column_fixed_offset;
  size_t column_length;

  size_t name_length_size;      // length prefix of column and index names

  // Real index definition.
  size_t real_index_entry_size;
  size_t real_index_keys;       // 10 x (column number 2, order 1)
  size_t real_index_first_page;
  size_t real_index_flags;

  // Logical index entry.
  size_t logical_index_entry_size;
  size_t logical_index_number;
  size_t logical_index_real;
  size_t logical_index_related_type;
  size_t logical_index_related_index;
  size_t logical_index_related_page;
  size_t logical_index_cascade_updates;
  size_t logical_index_cascade_deletes;
  size_t logical_index_type;

  // Row layout: sizes of the column count, of the variable column count
  // and of each variable-length offset; whether a jump table steps the
  // offsets past each 256 bytes of the row.
  size_t row_column_count_size;
  size_t row_variable_count_size;
  size_t row_variable_offset_size;
  bool row_jump_table;
  // Where the row's column count is and where its fixed-length area starts.
  size_t row_column_count_at;
  size_t row_fixed_area;
  // Jet 1/2: the null mask covers the fixed-length columns only, its last
  // byte holding columns 0-7, and a variable-length value of no bytes is
  // Null; else the mask covers every column, its first byte columns 0-7.
  bool row_mask_fixed_only;
  // Jet 1/2: read back from the null mask, the jump table comes before the
  // variable column count; else the count comes first.
  bool row_jumps_next_to_mask;
  // Jet 1/2: a table's data pages are a chain from its header page, each
  // row begins with its length, and an entry of a page's row table says
  // whether it holds a row, a pointer to a moved row or the moved row; no
  // table definition pages, columns and indexes being catalog rows. Else
  // the pages of a table come from its usage map.
  bool rows_chained;
};

const FormatTable& Jet3Format();
const FormatTable& Jet4Format();
const FormatTable& AceFormat();
const FormatTable& Jet2Format();

// Header page of Jet 3 on: a u32 kHeaderStart at 0, the engine signature
// at kSignatureOffset and the version byte at kVersionOffset, where every
// version has them; the region from kHeaderMaskStart
// (FormatTable::header_mask_length bytes) masked with the RC4 stream of a
// fixed key. A file shorter than kShortestHeader is no database of any
// version.
inline constexpr uint32_t kHeaderStart = 0x100;
inline constexpr size_t kSignatureOffset = 0x04;
inline constexpr size_t kVersionOffset = 0x14;
inline constexpr uint8_t kJet3Version = 0;
inline constexpr uint8_t kJet4Version = 1;
inline constexpr uint8_t kAceFirstVersion = 2;
inline constexpr uint8_t kAceLastVersion = 6;
inline constexpr size_t kShortestHeader = 0x80;
inline constexpr std::string_view kJetSignature("Standard Jet DB\0", 16);
inline constexpr std::string_view kAceSignature("Standard ACE DB\0", 16);
inline constexpr std::string_view kWorkgroupSignature("Jet System DB  \0", 16);
inline constexpr uint8_t kHeaderMaskKey[] = {0xC7, 0xDA, 0x39, 0x6B};
inline constexpr size_t kHeaderMaskStart = 0x18;

// Page types (the first byte of a page).
inline constexpr uint8_t kDataPage = 0x01;      // rows; long values too, owned by "LVAL"
inline constexpr uint8_t kUsageMapPage = 0x05;  // a bitmap of an indirect usage map

// A row's entry in the offset table of its data page: its start in the
// page, and flags.
inline constexpr uint16_t kRowStartMask = 0x1FFF;
inline constexpr uint16_t kRowOverflow = 0x4000;  // holds a row pointer to where the row now lives
inline constexpr uint16_t kRowDeleted = 0x8000;

// The first word of a long value field (Memo, OLE): the value's length, and
// where the value is. Neither bit: a chain of long-value rows.
inline constexpr uint32_t kLongValueLengthMask = 0x3FFFFFFF;
inline constexpr uint32_t kLongValueKindMask = 0xC0000000;
inline constexpr uint32_t kLongValueInline = 0x80000000;  // after the field, in the row
inline constexpr uint32_t kLongValueOneRow = 0x40000000;  // the whole of one long-value row

// Access 1.0, 1.1 and 2.0 (Jet 1.x/2.x). No signature text: page 0 begins
// with its page type (1), and "Rich" with a version byte follow at 0x406.
// Pages are 2 KiB.
//
// An encrypted file: page 0's first kJet2EncryptedHeaderLength bytes under
// the RC4 stream of kJet2EncryptionKey (so the file begins with
// kJet2EncryptedStart, the page type as encrypted), the rest of page 0 as
// stored; page n >= 1 whole under the RC4 stream of kJet2EncryptionKey ^
// the database key (0x4F0 in the decrypted page 0) ^ n; keys little-endian.
//
//   header page     0x406 "Rich"   0x40A version   0x412 u16 language id
//                   0x414 u16 code page   0x4F0 u32 database key (encrypted
//                   files; 0 in plain ones)
//   data page       0x00 u16 type (6)   0x04 u32 owning table id
//                   0x08 u16 row count  0x0A u16 lowest row offset
//                   0x0C u32 next page  0x10 u32 previous page
//                   0x14 u16 row offsets, one a row
inline constexpr std::string_view kJet2Mark("Rich", 4);
inline constexpr size_t kJet2MarkOffset = 0x406;
inline constexpr size_t kJet2VersionOffset = 0x40A;
inline constexpr size_t kJet2LanguageIdOffset = 0x412;
inline constexpr size_t kJet2CodePageOffset = 0x414;
inline constexpr uint8_t kJet2Version10 = 0x07;
inline constexpr uint8_t kJet2Version11 = 0x08;
inline constexpr uint8_t kJet2Version20 = 0x09;
inline constexpr size_t kJet2DatabaseKeyOffset = 0x4F0;
inline constexpr uint32_t kJet2EncryptionKey = 0x39C76BDA;
inline constexpr size_t kJet2EncryptedHeaderLength = 0x700;
inline constexpr uint8_t kJet2EncryptedStart[] = {0x77, 0x2C, 0x53, 0x20};
inline constexpr size_t kJet2PageSize = 2048;

// Jet 1/2 page types (the u16 at offset 0).
inline constexpr uint16_t kJet2HeaderPage = 1;
inline constexpr uint16_t kJet2IndexNodePage = 3;
inline constexpr uint16_t kJet2IndexLeafPage = 4;
inline constexpr uint16_t kJet2TableHeaderPage = 5;
inline constexpr uint16_t kJet2DataPage = 6;

inline constexpr size_t kJet2DataOwner = 0x04;
inline constexpr size_t kJet2DataRowCount = 0x08;
inline constexpr size_t kJet2DataLowestRow = 0x0A;
inline constexpr size_t kJet2DataNextPage = 0x0C;
inline constexpr size_t kJet2DataPreviousPage = 0x10;
inline constexpr size_t kJet2DataRowTable = 0x14;

// Jet 1/2 table header page (type 5; its number is the table's id).
//   0x0C u32 first data page (0: none)   0x24 u32 row count
//   0x2C index entries, one of 20 bytes for each index number:
//        +0 u32 root page, +8 u32 distinct key count
inline constexpr size_t kJet2TableFirstPage = 0x0C;
inline constexpr size_t kJet2TableRowCount = 0x24;
inline constexpr size_t kJet2TableIndexes = 0x2C;
inline constexpr size_t kJet2TableIndexEntrySize = 20;
inline constexpr size_t kJet2TableIndexRoot = 0;
inline constexpr size_t kJet2TableIndexDistinct = 8;

// A Jet 1/2 row: u16 length, u8 count of fixed columns, u8 count of
// variable columns, then the fixed-length area.
inline constexpr size_t kJet2RowFixedCount = 2;
inline constexpr size_t kJet2RowFixedArea = 4;

// A Jet 1/2 long value field (Memo, OLE) in a row: kJet2LongValueInline
// and the value's bytes, or a reference of kJet2LongValueReferenceSize
// bytes (u32 length, u32 row pointer: row | page << 8, 6 bytes more) to a
// row of the long-value store. A long-value row: u16 length, u32 pointer
// to the row holding the value's next piece (0: none), 4 bytes, then the
// piece from kJet2LongValuePiece.
inline constexpr uint32_t kJet2LongValueInline = 0x80000000;
inline constexpr size_t kJet2LongValueReferenceSize = 14;
inline constexpr size_t kJet2LongValueNext = 2;
inline constexpr size_t kJet2LongValuePiece = 10;

// Jet 1/2 MSysColumns.Hcolumn (u32): column id (u16), fixed-column ordinal
// or -(variable index + 1) (signed u8), size in bytes (u8; a Text column's
// size, 255 for other variable-length columns).
inline constexpr size_t kJet2HcolumnOrdinal = 2;
inline constexpr size_t kJet2HcolumnSize = 3;
// MSysIndexes.Rgkeyd: an entry of this many bytes for each key column, its
// Hcolumn first; kJet2KeyDescending in its last byte marks a descending one.
inline constexpr size_t kJet2KeyEntrySize = 8;
inline constexpr uint8_t kJet2KeyDescending = 0x80;

// A Jet 1/2 row offset entry: the low 11 bits the row's start, the flags
// above them say what the entry holds (none of them: no row).
inline constexpr uint16_t kJet2RowStartMask = 0x07FF;
inline constexpr uint16_t kJet2RowKindMask = 0x3000;
inline constexpr uint16_t kJet2RowLive = 0x1000;
inline constexpr uint16_t kJet2RowPointer = 0x2000;  // 4 bytes: row number u8, page u24
inline constexpr uint16_t kJet2RowMoved = 0x3000;    // reached through its pointer only

// Jet 1/2 fixed table ids (a table's id is its header page).
inline constexpr uint32_t kJet2LongValueStore = 2;
inline constexpr uint32_t kJet2ObjectsTable = 3;
inline constexpr uint32_t kJet2ColumnsTable = 4;
inline constexpr uint32_t kJet2IndexesTable = 5;
inline constexpr uint32_t kJet2AcesTable = 6;
inline constexpr uint32_t kJet2QueriesTable = 7;
inline constexpr uint32_t kJet2RelationshipsTable = 8;  // Access 2.0 only

}  // namespace jetstruct::jet

#endif  // JETSTRUCT_JET_FORMAT_H_
