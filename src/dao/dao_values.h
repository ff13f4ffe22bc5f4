// DAO's values derived from what the file stores: the rules are written
// down, with how sure each one is, in docs/dao-model.md.
#ifndef JETSTRUCT_DAO_DAO_VALUES_H_
#define JETSTRUCT_DAO_DAO_VALUES_H_

#include <cstdint>
#include <string>

namespace jetstruct::dao {

// MSysObjects.Type of the objects the model lists.
inline constexpr int16_t kObjectLocalTable = 1;
inline constexpr int16_t kObjectOdbcLink = 4;
inline constexpr int16_t kObjectQuery = 5;
inline constexpr int16_t kObjectLink = 6;

// TableDefAttributeEnum.
inline constexpr int32_t kDbAttachExclusive = 0x10000;
inline constexpr int32_t kDbAttachSavePwd = 0x20000;
inline constexpr int32_t kDbSystemObject = static_cast<int32_t>(0x80000002u);
inline constexpr int32_t kDbHiddenObject = 1;
inline constexpr int32_t kDbAttachedOdbc = 0x20000000;
inline constexpr int32_t kDbAttachedTable = 0x40000000;

// FieldAttributeEnum.
inline constexpr int32_t kDbFixedField = 1;
inline constexpr int32_t kDbVariableField = 2;
inline constexpr int32_t kDbAutoIncrField = 16;
inline constexpr int32_t kDbUpdatableField = 32;
inline constexpr int32_t kDbSystemField = 0x2000;
inline constexpr int32_t kDbHyperlinkField = 0x8000;
inline constexpr int32_t kDbDescending = 1;

// Relation.Attributes (RelationAttributeEnum).
inline constexpr int32_t kDbRelationUpdateCascade = 0x100;
inline constexpr int32_t kDbRelationDeleteCascade = 0x1000;

// TableDef.Attributes from the catalog row's Type and Flags.
int32_t TableAttributes(int16_t object_type, int32_t flags);

// Whether the catalog row is one of Jet's own system tables (Flags bit 31),
// whose design no user may change.
bool IsEngineSystemTable(int32_t flags);

// TableDef.Connect of a link from the stored Connect and Database texts;
// "" for a local table.
std::u16string TableConnect(int16_t object_type, const std::u16string& stored_connect,
                            const std::u16string& stored_database);

// Field.Type from the Jet column type byte.
int16_t FieldType(uint8_t jet_type);

// Field.Size from the column type and its stored length in bytes; `unicode`
// is true where text is stored as UCS-2 (Jet 4 and later).
int32_t FieldSize(uint8_t jet_type, int32_t stored_length, bool unicode);

// Field.Size of a calculated field from its result type and the column's
// stored length, which counts the wrapping of each stored result.
int32_t CalculatedFieldSize(uint8_t result_type, int32_t stored_length, bool unicode);

// DataTypeEnum of the complex fields (ACE): an attachment field, and the
// multi-valued field of each type of value.
inline constexpr int16_t kDbAttachment = 101;

// Field.Type of a multi-valued field from the Jet type of its values (the
// Value column of its type table): dbComplexByte 102 ... dbComplexText 109;
// 0 for a type DAO has no multi-valued constant for.
int16_t MultiValuedFieldType(uint8_t value_type);

// Field.Attributes from the column flags byte.
int32_t FieldAttributes(uint8_t column_flags);

// Whether a column of this type carries its own collating order (text);
// the others report the database's.
bool HasOwnCollatingOrder(uint8_t jet_type);

// Database.Version from the header's format byte (0x14; Jet 1/2: 7, 8, 9 from 0x40A).
std::u16string VersionText(uint8_t format_byte);

// QueryDef.ReturnsRecords: False for action and data-definition queries
// (the common "If ReturnsRecords Then OpenRecordset Else Execute" idiom
// relies on it), `stored` for pass-through ones, True otherwise.
bool QueryReturnsRecords(int16_t query_type, bool stored);

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_DAO_VALUES_H_
