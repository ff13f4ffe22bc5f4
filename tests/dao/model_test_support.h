// Helpers shared by the object model's tests.
#ifndef JETSTRUCT_TESTS_DAO_MODEL_TEST_SUPPORT_H_
#define JETSTRUCT_TESTS_DAO_MODEL_TEST_SUPPORT_H_

#include <filesystem>
#include <memory>
#include <string>

#include "dbmodel/model.h"

namespace jetstruct::dao::testing_support {

// The folder of shared real databases, or "" when it is absent.
std::filesystem::path SharedFixtures();

std::unique_ptr<dbmodel::Database> Open(const std::u16string& name);
std::unique_ptr<dbmodel::Database> Open(const std::filesystem::path& path);

std::u16string FromUtf8(const std::string& text);
std::string ToUtf8(const std::u16string& text);

// "YYYY-MM-DD hh:mm:ss" of an OLE date after 1899-12-30, to the second (the
// form libmdb is asked to print dates in).
std::string DateText(dbmodel::DateTime date);

// Number of file descriptors the process has open.
int OpenDescriptorCount();

}  // namespace jetstruct::dao::testing_support

#endif  // JETSTRUCT_TESTS_DAO_MODEL_TEST_SUPPORT_H_
