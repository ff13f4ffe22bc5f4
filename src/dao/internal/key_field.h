// The fields of an index and of a relation: they answer Name (an index's
// also Attributes, a relation's also ForeignName); every other read fails
// with 3251, as DAO's do.
#ifndef JETSTRUCT_DAO_INTERNAL_KEY_FIELD_H_
#define JETSTRUCT_DAO_INTERNAL_KEY_FIELD_H_

#include "dao/internal/opened_database.h"
#include "dbmodel/model.h"

namespace jetstruct::dao {

// Holds just a name and implements the whole field interface around it, so that a class for an
// index's or a relation's field derives from this one and overrides only the extra read it
// supports. A read left alone raises instead of returning an empty or zero value, so a caller can
// tell "not supported" from "not set".
class KeyField : public dbmodel::Field {
 public:
  explicit KeyField(dbmodel::Text name) : name_(std::move(name)) {}

  dbmodel::Text Name() const override { return name_; }
  // This body and those like it below have no return statement: they rely on Raise never
  // returning.
  dbmodel::Text SourceField() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Text SourceTable() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Text ValidationRule() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Text ValidationText() const override { base::Raise(base::FailureKind::kNotSupported); }
  // Stays overridable, since a relation's field has a foreign name to give; an index's field keeps
  // this failure.
  dbmodel::Text ForeignName() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Truth AllowZeroLength() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Truth DataUpdatable() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Truth Required() const override { base::Raise(base::FailureKind::kNotSupported); }
  int16_t Type() const override { base::Raise(base::FailureKind::kNotSupported); }
  int16_t OrdinalPosition() const override { base::Raise(base::FailureKind::kNotSupported); }
  int32_t Size() const override { base::Raise(base::FailureKind::kNotSupported); }
  int32_t CollatingOrder() const override { base::Raise(base::FailureKind::kNotSupported); }
  // The reverse of ForeignName: an index's field replaces this, a relation's keeps it.
  int32_t Attributes() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Variant DefaultValue() const override { base::Raise(base::FailureKind::kNotSupported); }
  int32_t Precision() const override { base::Raise(base::FailureKind::kNotSupported); }
  int32_t Scale() const override { base::Raise(base::FailureKind::kNotSupported); }
  dbmodel::Text ComplexTypeTable() const override { base::Raise(base::FailureKind::kNotSupported); }

 private:
  // Set once by the constructor; derived classes read it through Name().
  dbmodel::Text name_;
};

}  // namespace jetstruct::dao

#endif  // JETSTRUCT_DAO_INTERNAL_KEY_FIELD_H_
