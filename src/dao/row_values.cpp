#include "dao/internal/row_values.h"

namespace jetstruct::dao {

std::u16string TextValue(const jet::Value& value) {
  if (const auto* text = std::get_if<std::u16string>(&value)) return *text;
  return {};
}

int32_t IntegerValue(const jet::Value& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? 1 : 0;
  return 0;
}

dbmodel::Variant VariantValue(const jet::Value& value) {
  if (const auto* text = std::get_if<std::u16string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  if (const auto* truth = std::get_if<bool>(&value)) return *truth;
  if (const auto* single = std::get_if<float>(&value)) return *single;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* date = std::get_if<jet::DateValue>(&value)) return dbmodel::DateTime{date->days};
  if (std::holds_alternative<jet::Null>(value)) return dbmodel::Null{};
  return dbmodel::Text();
}

bool TruthValue(const jet::Value& value) { return IntegerValue(value) != 0; }

}  // namespace jetstruct::dao
