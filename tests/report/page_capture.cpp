#include "page_capture.h"

#include <string_view>

#include "gateway/form_input.h"
#include "gateway/response_writer.h"
#include "report/report.h"

namespace jetstruct::report::testing {
namespace {

// The page's lines as they are handed over, joined.
class CapturedLines final : public gateway::LineSink {
 public:
  void TakeLine(std::string_view bytes) override { bytes_.append(bytes); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// The sink in use for the scope, the standard one again after it.
class SinkInUse {
 public:
  explicit SinkInUse(gateway::LineSink& sink) { gateway::UseLineSink(sink); }
  ~SinkInUse() { gateway::UseLineSink(gateway::StandardOutputSink()); }
  SinkInUse(const SinkInUse&) = delete;
  SinkInUse& operator=(const SinkInUse&) = delete;
};

}  // namespace

CapturedReport CaptureReport(dbmodel::Engine& engine,
                             const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
  gateway::FormFieldTable.assign(1, gateway::FormField{});
  for (const auto& [name, value] : fields) gateway::FormFieldTable.push_back({name, value});
  CapturedLines lines;
  CapturedReport captured;
  {
    const SinkInUse in_use(lines);
    try {
      ReportDatabaseStructure(engine);
    } catch (const base::Failure& failure) {
      captured.failure = failure;
    }
  }
  captured.output = std::move(lines.bytes());
  return captured;
}

}  // namespace jetstruct::report::testing
