// Plain values from the engine's typed row and property values, and the
// model's truth and date values.
#ifndef JETSTRUCT_DAO_INTERNAL_ROW_VALUES_H_
#define JETSTRUCT_DAO_INTERNAL_ROW_VALUES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "dbmodel/model.h"
#include "jet/database.h"

namespace jetstruct::dao {

// The text of a Text or Memo value; "" for Null and any other kind.
std::u16string TextValue(const jet::Value& value);

// The integer of a Byte, Integer, Long or Boolean value (True 1); 0 for Null
// and any other kind.
int32_t IntegerValue(const jet::Value& value);

// A property value as the model's varying value: text, integer, truth,
// number, date or Null as stored; other kinds (binary ...) as "".
dbmodel::Variant VariantValue(const jet::Value& value);

// Whether a Boolean (or integer) value is true; Null is false.
bool TruthValue(const jet::Value& value);

inline dbmodel::Truth ToTruth(bool value) { return value ? dbmodel::kTrue : dbmodel::kFalse; }

// A catalog date; a Null date (no date stored) reads as day 0.
inline dbmodel::DateTime CatalogDate(const std::optional<double>& days) {
  return dbmodel::DateTime{days.value_or(0)};
}

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_INTERNAL_ROW_VALUES_H_
