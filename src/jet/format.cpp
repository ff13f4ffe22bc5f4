// The per-version values. What each offset points at, and in which
// structure, is written down above the structure's decoder: the header in
// header.cpp (Jet 1/2: jet2_header.cpp), table definitions in table_definition.cpp (Jet 1/2:
// jet2_catalog.cpp), data pages and rows in rows.cpp.
#include "jet/format.h"

namespace jetstruct::jet {

const FormatTable& Jet3Format() {
  static constexpr FormatTable kTable = {
      .page_size = 2048,
      .text_in_code_page = true,
      .header_mask_length = 126,
      .header_code_page = 0x3C,
      .header_page_key = 0x3E,
      .header_password = 0x42,
      .password_length = 20,
      .header_sort_order = 0x3A,
      .header_sort_order_version = 0,
      .header_creation_date = 0,
      .header_encryption_description = 0,
      .page_key_is_rc4 = true,
      .data_row_count = 8,
      .data_row_table = 10,
      .tdef_row_count = 0x0C,
      .tdef_table_type = 0x14,
      .tdef_max_columns = 0x15,
      .tdef_variable_columns = 0x17,
      .tdef_column_count = 0x19,
      .tdef_logical_index_count = 0x1B,
      .tdef_real_index_count = 0x1F,
      .tdef_usage_map = 0x23,
      .tdef_real_index_stats = 0x2B,
      .real_index_stats_size = 8,
      .real_index_unique_count = 4,
      .column_entry_size = 18,
      .column_type = 0,
      .column_number = 1,
      .column_variable_index = 3,
      .column_id = 5,
      .column_sort_order = 9,
      .column_sort_order_version = 0,
      .column_code_page = 11,
      .column_precision = 11,
      .column_scale = 12,
      .column_complex_id = 0,
      .column_flags = 13,
      .column_extra_flags = 0,
      .column_fixed_offset = 14,
      .column_length = 16,
      .name_length_size = 1,
      .real_index_entry_size = 39,
      .real_index_keys = 0,
      .real_index_first_page = 34,
      .real_index_flags = 38,
      .logical_index_entry_size = 20,
      .logical_index_number = 0,
      .logical_index_real = 4,
      .logical_index_related_type = 8,
      .logical_index_related_index = 9,
      .logical_index_related_page = 13,
      .logical_index_cascade_updates = 17,
      .logical_index_cascade_deletes = 18,
      .logical_index_type = 19,
      .row_column_count_size = 1,
      .row_variable_count_size = 1,
      .row_variable_offset_size = 1,
      .row_jump_table = true,
      .row_column_count_at = 0,
      .row_fixed_area = 1,
      .row_mask_fixed_only = false,
      .row_jumps_next_to_mask = false,
      .rows_chained = false,
  };
  return kTable;
}

const FormatTable& Jet4Format() {
  static constexpr FormatTable kTable = {
      .page_size = 4096,
      .text_in_code_page = false,
      .header_mask_length = 128,
      .header_code_page = 0x3C,
      .header_page_key = 0x3E,
      .header_password = 0x42,
      .password_length = 40,
      .header_sort_order = 0x6E,
      .header_sort_order_version = 0x71,
      .header_creation_date = 0x72,
      .header_encryption_description = 0,
      .page_key_is_rc4 = true,
      .data_row_count = 12,
      .data_row_table = 14,
      .tdef_row_count = 0x10,
      .tdef_table_type = 0x28,
      .tdef_max_columns = 0x29,
      .tdef_variable_columns = 0x2B,
      .tdef_column_count = 0x2D,
      .tdef_logical_index_count = 0x2F,
      .tdef_real_index_count = 0x33,
      .tdef_usage_map = 0x37,
      .tdef_real_index_stats = 0x3F,
      .real_index_stats_size = 12,
      .real_index_unique_count = 4,
      .column_entry_size = 25,
      .column_type = 0,
      .column_number = 5,
      .column_variable_index = 7,
      .column_id = 9,
      .column_sort_order = 11,
      .column_sort_order_version = 14,
      .column_code_page = 0,
      .column_precision = 11,
      .column_scale = 12,
      .column_complex_id = 11,
      .column_flags = 15,
      .column_extra_flags = 16,
      .column_fixed_offset = 21,
      .column_length = 23,
      .name_length_size = 2,
      .real_index_entry_size = 52,
      .real_index_keys = 4,
      .real_index_first_page = 38,
      .real_index_flags = 46,
      .logical_index_entry_size = 28,
      .logical_index_number = 4,
      .logical_index_real = 8,
      .logical_index_related_type = 12,
      .logical_index_related_index = 13,
      .logical_index_related_page = 17,
      .logical_index_cascade_updates = 21,
      .logical_index_cascade_deletes = 22,
      .logical_index_type = 23,
      .row_column_count_size = 2,
      .row_variable_count_size = 2,
      .row_variable_offset_size = 2,
      .row_jump_table = false,
      .row_column_count_at = 0,
      .row_fixed_area = 2,
      .row_mask_fixed_only = false,
      .row_jumps_next_to_mask = false,
      .rows_chained = false,
  };
  return kTable;
}

// ACE keeps Jet 4's layout. It encrypts only under a password (the Office
// encryption the header describes), so a page key is no RC4 key there.
const FormatTable& AceFormat() {
  static const FormatTable kTable = [] {
    FormatTable ace = Jet4Format();
    ace.header_encryption_description = 0x299;
    ace.page_key_is_rc4 = false;
    return ace;
  }();
  return kTable;
}

// Jet 1/2 shares Jet 3's page size, text and variable-length offsets (one
// byte each, stepped by a jump table); its rows, pages and catalog are its
// own (format.h), and it has no table definition pages, no masked header
// and no password; its page key, in an encrypted file alone, is an RC4 key.
const FormatTable& Jet2Format() {
  static const FormatTable kTable = [] {
    FormatTable jet2 = Jet3Format();
    jet2.header_mask_length = 0;
    jet2.header_code_page = kJet2CodePageOffset;
    jet2.header_page_key = 0;
    jet2.header_password = 0;
    jet2.password_length = 0;
    jet2.header_sort_order = kJet2LanguageIdOffset;
    jet2.data_row_count = kJet2DataRowCount;
    jet2.data_row_table = kJet2DataRowTable;
    jet2.row_column_count_at = kJet2RowFixedCount;
    jet2.row_fixed_area = kJet2RowFixedArea;
    jet2.row_mask_fixed_only = true;
    jet2.row_jumps_next_to_mask = true;
    jet2.rows_chained = true;
    return jet2;
  }();
  return kTable;
}

}  // namespace jetstruct::jet
