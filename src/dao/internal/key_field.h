// The fields of an index and of a relation: they answer Name (an index's
// also Attributes, a relation's also ForeignName); every other read fails
// with 3251, as DAO's do.
#ifndef JETSTRUCT_REPORT_DBMODEL_KEY_FIELD_H_
#define JETSTRUCT_REPORT_DBMODEL_KEY_FIELD_H_

#include "dao/internal/opened_database.h"
#include "report/dbmodel/model.h"

namespace jetstruct::dbmodel {

class KeyField : public Field {
 public:
  explicit KeyField(Text name) : name_(std::move(name)) {}

  Text Name() const override { return name_; }
  Text SourceField() const override { Raise(FailureKind::kNotSupported); }
  Text SourceTable() const override { Raise(FailureKind::kNotSupported); }
  Text ValidationRule() const override { Raise(FailureKind::kNotSupported); }
  Text ValidationText() const override { Raise(FailureKind::kNotSupported); }
  Text ForeignName() const override { Raise(FailureKind::kNotSupported); }
  Truth AllowZeroLength() const override { Raise(FailureKind::kNotSupported); }
  Truth DataUpdatable() const override { Raise(FailureKind::kNotSupported); }
  Truth Required() const override { Raise(FailureKind::kNotSupported); }
  int16_t Type() const override { Raise(FailureKind::kNotSupported); }
  int16_t OrdinalPosition() const override { Raise(FailureKind::kNotSupported); }
  int32_t Size() const override { Raise(FailureKind::kNotSupported); }
  int32_t CollatingOrder() const override { Raise(FailureKind::kNotSupported); }
  int32_t Attributes() const override { Raise(FailureKind::kNotSupported); }
  Variant DefaultValue() const override { Raise(FailureKind::kNotSupported); }
  int32_t Precision() const override { Raise(FailureKind::kNotSupported); }
  int32_t Scale() const override { Raise(FailureKind::kNotSupported); }
  Text ComplexTypeTable() const override { Raise(FailureKind::kNotSupported); }

 private:
  Text name_;
};

}  // namespace jetstruct::dbmodel

#endif  // JETSTRUCT_REPORT_DBMODEL_KEY_FIELD_H_
