/*
 * Builds spans, contexts and scopes with one tracer on a simulated Android SDK and checks what
 * they hold afterwards. Contexts are either written out by hand or taken from started spans, and
 * they pass to new spans through references or through a header map. Finished spans end up in a
 * recording monitor. The expected times depend on the fixture's clock, which moves by the waits in
 * the test.
 */
#include "vuvodez/log/tracing/tracer.h"

#include "tests/log/recording_monitor.h"
#include "tests/support/fixture.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez::test {
namespace {

class TracerTest : public SdkTestOn<Os::kAndroid> {
 protected:
  std::unique_ptr<MivoTracer> tracer = TracerBuilder(sdk(), "vuvodez").build();
};

TEST_F(TracerTest, AChildJoinsItsFirstChildOfReferenceAndInheritsAllBaggage) {
  const SpanPtr root = tracer->build_span("root").as_child_of_span(nullptr).start();
  const MivoSpanContext& parent = root->context();
  EXPECT_EQ(parent.get_parent_id(), "0");
  // The trace id ends with the root's own span id, so a prefix in front of it is allowed.
  EXPECT_TRUE(parent.get_trace_id().ends_with(parent.get_span_id()));
  root->set_baggage_item("k", "later");

  const MivoSpanContext followed("1", "2", "0", {{"k", "earlier"}, {"other", "x"}});
  const SpanPtr child = tracer->build_span("child")
                            .add_reference("sibling_of", &followed)
                            .add_reference(TAGS::FOLLOWS_FROM, &followed)
                            .as_child_of_span(root.get())
                            .start();
  // Three references are offered but two are kept, because "sibling_of" is not counted. The
  // follows-from reference was added before the root, yet the ids below come from the root.
  EXPECT_EQ(child->get_refrences().size(), 2u);
  EXPECT_EQ(child->context().get_trace_id(), parent.get_trace_id());
  EXPECT_EQ(child->context().get_parent_id(), parent.get_span_id());
  EXPECT_NE(child->context().get_span_id(), parent.get_span_id());
  EXPECT_EQ(child->context().get_baggage(), (Baggage{{"k", "later"}, {"other", "x"}}));
}

TEST_F(TracerTest, SpansAreDatedByTheBestClockAtTheirEndAndReportedOnce) {
  constexpr int64_t kServerMs = 1'000'000;
  RecordingMonitor& monitor = RecordingMonitor::install(sdk());
  const SpanPtr local = tracer->build_span("local").start();
  const SpanPtr synced = tracer->build_span("synced").start();
  wait(2s);
  local->finish_now();
  EXPECT_EQ(local->get_end(), use<ServerTime>().system_ms());
  EXPECT_EQ(local->get_duration(), 2000);
  EXPECT_EQ(show(local->get_tags()), R"({"span.local_time":"1"})");

  synced->finish(kServerMs);
  // A second finish changes nothing: the end stays at 1,000,000 and the monitor lists the span
  // once.
  synced->finish(kServerMs + 1);
  // The start is worked back from the given end and the two elapsed seconds: 1,000,000 - 2,000 =
  // 998,000.
  EXPECT_EQ(synced->get_start(), kServerMs - 2000);
  EXPECT_EQ(synced->get_end(), kServerMs);
  EXPECT_TRUE(synced->get_tags().empty());
  EXPECT_EQ(show(monitor.spans), R"(["local","synced"])");
}

TEST_F(TracerTest, ContextsTravelInHeaders) {
  const Value carrier = map();
  tracer->http_headers_inject(MivoSpanContext("7", "8", "9", {{"a", "1 2"}}), carrier);
  EXPECT_EQ(show(carrier), R"({"uber-trace-id":"7:8:9:0","uberctx-a":"1 2"})");

  // Of the four comma-separated pieces only b=2 is kept. The empty piece, the one without an
  // equals sign and the one with two are dropped, and "a" still comes from its own header.
  carrier.set("jaeger-baggage", "b=2,,broken,c=1=2");
  const MivoSpanContext read = tracer->http_headers_extract(carrier);
  EXPECT_EQ(tracer->context_as_string(&read), "7:8:9:0");
  EXPECT_EQ(read.get_baggage(), (Baggage{{"a", "1 2"}, {"b", "2"}}));

  // An empty second id leaves the context without a trace, so the new span becomes a root with
  // parent "0". The baggage is still read and passed on.
  carrier.set("uber-trace-id", "7::9:0");
  const MivoSpanContext broken = tracer->http_headers_extract(carrier);
  const SpanPtr span = tracer->build_span("fresh").as_child_of(&broken).start();
  EXPECT_FALSE(broken.has_trace());
  EXPECT_EQ(span->context().get_parent_id(), "0");
  EXPECT_EQ(span->get_baggage_item("b"), "2");
}

TEST_F(TracerTest, OnlyTheCurrentScopeCloses) {
  const auto outer = tracer->activate_span(tracer->build_span("outer").start());
  const auto inner = tracer->activate_span(tracer->build_span("inner").start());
  EXPECT_EQ(inner->span()->context().get_parent_id(), "0");
  // The outer scope is not the current one, so this close has no effect and the scope can still be
  // closed after the inner one.
  outer->close();
  EXPECT_EQ(tracer->active_span(), inner->span());
  inner->close();
  EXPECT_EQ(tracer->active_span(), outer->span());
  outer->close();
  EXPECT_EQ(tracer->active_span(), nullptr);
}

}  // namespace
}  // namespace vuvodez::test
