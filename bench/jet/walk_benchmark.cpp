// Cost of the full walk as the number of rows grows: the same schema with
// a hundred times the rows in its user table must cost the same, since the
// walk reads table definitions and the system tables, never user rows.
// Also the walk of the Northwind sample when the shared fixtures are there.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "full_walk.h"
#include "jet_image.h"

namespace jt = jetstruct::jet::testing;

namespace {

std::string ImageWithRows(int rows) {
  jt::HeaderSpec header;
  jt::JetImage image(header);
  uint32_t catalog = image.AddTable(jt::CatalogSpec(false));
  jt::TableSpec orders;
  orders.columns = {{u"OrderID", 0x04, 4}, {u"Customer", 0x0A, 80}, {u"Amount", 0x05, 8}};
  orders.indexes = {{u"PrimaryKey", {{0, true}}, 0x89, 1, 0, 0}};
  orders.row_count = static_cast<uint32_t>(rows);
  uint32_t table = image.AddTable(orders);
  std::vector<jt::RowCells> cells;
  for (int i = 0; i < rows; ++i) {
    cells.push_back({int64_t{i}, jt::Ucs2(u"customer name"), int64_t{i * 100}});
  }
  image.AddRows(table, cells);
  image.AddRows(catalog, {{int64_t{table}, int64_t{0x0F000001}, jt::Ucs2(u"Orders"), int64_t{1},
                           38000.0, 38000.0, int64_t{0}}});
  return image.Bytes();
}

void BM_WalkWithRows(benchmark::State& state) {
  const std::string bytes = ImageWithRows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    jetstruct::jet::Database db = jetstruct::jet::Database::FromBytes(bytes, u"bench");
    benchmark::DoNotOptimize(jt::FullWalk(db));
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
// 1000 rows fill a few dozen pages; the usage map of one row reaches 512 pages.
BENCHMARK(BM_WalkWithRows)->Arg(40)->Arg(4000);

void BM_WalkNorthwind(benchmark::State& state) {
  const std::string path = std::string(JETSTRUCT_SHARED_FIXTURES) + "/northwind-editor/Nwind.mdb";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the shared fixtures folder is absent");
    return;
  }
  for (auto _ : state) {
    jetstruct::jet::Database db = jetstruct::jet::Database::Open(path, u"bench");
    benchmark::DoNotOptimize(jt::FullWalk(db));
  }
}
BENCHMARK(BM_WalkNorthwind);

}  // namespace

BENCHMARK_MAIN();
