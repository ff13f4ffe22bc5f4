// Rows of MSysQueries laid out by ObjectId for the rebuild of each query.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dao/internal/opened_database.h"

namespace jetstruct::dao {
namespace {

// A row as stored: its ObjectId and its stored position (kept in Flag, so
// that the order among the rows of one query shows).
using StoredRow = std::pair<std::optional<int32_t>, int16_t>;

struct OrderCase {
  const char* name;
  std::vector<std::optional<int32_t>> stored_ids;  // in stored order
  std::vector<StoredRow> ordered;
};

class OrderByObjectIdTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderByObjectIdTest, GroupsEachQueryInStoredOrder) {
  std::vector<QueryRow> rows;
  for (size_t i = 0; i < GetParam().stored_ids.size(); ++i) {
    QueryRow& row = rows.emplace_back();
    row.object_id = GetParam().stored_ids[i];
    row.flag = static_cast<int16_t>(i);
  }
  OrderByObjectId(rows);
  std::vector<StoredRow> ordered;
  for (const QueryRow& row : rows) ordered.emplace_back(row.object_id, *row.flag);
  EXPECT_EQ(ordered, GetParam().ordered);
}

constexpr std::optional<int32_t> kNull;

INSTANTIATE_TEST_SUITE_P(
    Rows, OrderByObjectIdTest,
    testing::Values(
        OrderCase{"Empty", {}, {}},
        OrderCase{"AlreadyInOrder", {1, 1, 2, 3, 3}, {{1, 0}, {1, 1}, {2, 2}, {3, 3}, {3, 4}}},
        OrderCase{"RunsOutOfOrder", {3, 3, 1, 1, 2}, {{1, 2}, {1, 3}, {2, 4}, {3, 0}, {3, 1}}},
        OrderCase{"OneQueryInSeveralRuns", {2, 1, 2, 1, 2}, {{1, 1}, {1, 3}, {2, 0}, {2, 2}, {2, 4}}},
        OrderCase{"NullIdsFirst", {5, kNull, 5, kNull}, {{kNull, 1}, {kNull, 3}, {5, 0}, {5, 2}}},
        OrderCase{"NegativeIds", {7, -2147483640, -5, INT32_MIN},
                  {{INT32_MIN, 3}, {-2147483640, 1}, {-5, 2}, {7, 0}}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jetstruct::dao
