// Where finished spans go.
#pragma once

namespace vuvodez {

class MivoSpan;
class Sdk;

class SpanReporter {
 public:
  virtual ~SpanReporter() = default;
  virtual void report_span(const MivoSpan& span) = 0;
  virtual void close() = 0;
};

// Hands spans to the performance monitor, and drops them when there is none.
class MivoRemoteReporter final : public SpanReporter {
 public:
  explicit MivoRemoteReporter(Sdk& sdk) : sdk_(sdk) {}

  void report_span(const MivoSpan& span) override;
  void close() override {}

 private:
  Sdk& sdk_;
};

}  // namespace vuvodez
