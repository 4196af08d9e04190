#include "remote/remote_call.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvik::remote {
namespace {

// What a request must come to: a call with its value, or an error with its status and code.
struct HttpCase {
  const char* method;
  const char* path;
  const char* body;
  int status;        // 0: a call
  const char* code;  // the error's code
  Verb verb = Verb::State;
  int value = -1;  // the source code, effect code or number of the call; -1: not looked at
};

int ValueOf(const Call& call) {
  switch (call.verb) {
    case Verb::Source:
      return static_cast<int>(call.source);
    case Verb::Effect:
      return static_cast<int>(call.effect);
    case Verb::Brightness:
    case Verb::MosaicMode:
      return call.number;
    default:
      return -1;
  }
}

void Expect(const Parsed& parsed, int status, const char* code, Verb verb, int value,
            const std::string& what) {
  if (status == 0) {
    const Call* call = std::get_if<Call>(&parsed);
    ASSERT_NE(call, nullptr) << what << ": " << std::get<Reply>(parsed).Body().dump();
    EXPECT_EQ(call->verb, verb) << what;
    if (value >= 0) {
      EXPECT_EQ(ValueOf(*call), value) << what;
    }
  } else {
    const Reply* reply = std::get_if<Reply>(&parsed);
    ASSERT_NE(reply, nullptr) << what << " was taken for a call";
    EXPECT_EQ(reply->status, status) << what;
    EXPECT_EQ(reply->code, code) << what;
    EXPECT_FALSE(reply->message.empty()) << what;
  }
}

TEST(RemoteCallTest, HttpRequestsBecomeCallsOrSayWhatIsWrong) {
  const HttpCase cases[] = {
      {"GET", "/api/v1/state", "", 0, "", Verb::State},
      {"POST", "/api/v1/source", R"({"source":"HDMI"})", 0, "", Verb::Source, 6},
      {"POST", "/api/v1/source", R"({"source":"hdmi"})", 0, "", Verb::Source, 6},
      {"POST", "/api/v1/source", R"({"source":"Vga"})", 0, "", Verb::Source, 4},
      {"POST", "/api/v1/source", R"({"source":"V1"})", 0, "", Verb::Source, 0},
      {"POST", "/api/v1/effect", R"({"effect":"fade"})", 0, "", Verb::Effect, 1},
      {"POST", "/api/v1/effect", R"({"effect":"PIP"})", 0, "", Verb::Effect, 2},
      {"POST", "/api/v1/brightness", R"({"level":16})", 0, "", Verb::Brightness, 16},
      {"POST", "/api/v1/brightness", R"({"level":0})", 0, "", Verb::Brightness, 0},
      {"POST", "/api/v1/brightness", R"({"level":7.0})", 0, "", Verb::Brightness, 7},
      {"POST", "/api/v1/mosaic-mode", R"({"mode":2})", 0, "", Verb::MosaicMode, 2},
      {"POST", "/api/v1/timer/stop", "", 0, "", Verb::TimerStop},
      {"POST", "/api/v1/timer/stop", "{}", 0, "", Verb::TimerStop},
      {"POST", "/api/v1/connect", "", 0, "", Verb::Connect},
      {"POST", "/api/v1/disconnect", " \r\n", 0, "", Verb::Disconnect},
      {"POST", "/api/v1/timer/start", "{}", 0, "", Verb::TimerStart},
      // Unknown resources and methods.
      {"GET", "/api/v1/nothing", "", 404, "not-found"},
      {"GET", "/api/v2/state", "", 404, "not-found"},
      {"GET", "/api/v1/state/", "", 404, "not-found"},
      {"POST", "/api/v1/state", "", 405, "method-not-allowed"},
      {"GET", "/api/v1/source", "", 405, "method-not-allowed"},
      {"DELETE", "/api/v1/brightness", "", 405, "method-not-allowed"},
      // Bodies that are not what the verb takes.
      {"POST", "/api/v1/source", R"({"source":"HDMI")", 400, "bad-json"},
      {"POST", "/api/v1/source", "", 400, "bad-json"},
      {"POST", "/api/v1/source", R"(["HDMI"])", 400, "bad-value"},
      {"POST", "/api/v1/source", R"({"source":6})", 400, "bad-value"},
      {"POST", "/api/v1/source", R"({"source":"HDMI2"})", 400, "bad-value"},
      {"POST", "/api/v1/source", R"({"source":""})", 400, "bad-value"},
      {"POST", "/api/v1/source", R"({})", 400, "bad-value"},
      {"POST", "/api/v1/source", R"({"source":"HDMI","force":true})", 400, "unknown-field"},
      {"POST", "/api/v1/source", R"({"Source":"HDMI"})", 400, "unknown-field"},
      {"POST", "/api/v1/effect", R"({"effect":"Wipe"})", 400, "bad-value"},
      {"POST", "/api/v1/brightness", R"({"level":17})", 400, "bad-value"},
      {"POST", "/api/v1/brightness", R"({"level":-1})", 400, "bad-value"},
      {"POST", "/api/v1/brightness", R"({"level":2.5})", 400, "bad-value"},
      {"POST", "/api/v1/brightness", R"({"level":"8"})", 400, "bad-value"},
      {"POST", "/api/v1/brightness", R"({"level":null})", 400, "bad-value"},
      {"POST", "/api/v1/brightness", R"({"level":1e400})", 400, "bad-json"},
      {"POST", "/api/v1/mosaic-mode", R"({"mode":3})", 400, "bad-value"},
      {"POST", "/api/v1/timer/start", R"({"kinds":"day"})", 400, "bad-value"},
      {"POST", "/api/v1/timer/start", R"({"kinds":["day","year"]})", 400, "bad-value"},
      {"POST", "/api/v1/timer/start", R"({"kinds":[1]})", 400, "bad-value"},
      {"POST", "/api/v1/timer/stop", R"({"now":true})", 400, "unknown-field"},
      {"POST", "/api/v1/connect", R"("x")", 400, "unknown-field"},
      {"GET", "/api/v1/layouts", "", 0, "", Verb::LayoutList},
      {"POST", "/api/v1/layouts/Stage A/save", "", 0, "", Verb::LayoutSave},
      {"POST", "/api/v1/layouts/B/recall", "{}", 0, "", Verb::LayoutRecall},
      {"POST", "/api/v1/layouts", "", 405, "method-not-allowed"},
      {"GET", "/api/v1/layouts/B/recall", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/layouts//save", "", 404, "not-found"},
      {"POST", "/api/v1/layouts/../save", "", 0, "", Verb::LayoutSave},  // the name rule refuses
      {"POST", "/api/v1/layouts/a/b/save", "", 404, "not-found"},
      {"POST", "/api/v1/layouts/B/delete", "", 404, "not-found"},
      {"POST", "/api/v1/layouts/B", "", 404, "not-found"},
      {"POST", "/api/v1/layouts/B/save", R"({"overwrite":true})", 400, "unknown-field"},
      {"POST", "/api/v1/layouts/jobs/current/cancel", "", 0, "", Verb::LayoutCancel},
      {"POST", "/api/v1/layouts/jobs/current/cancel", "{}", 0, "", Verb::LayoutCancel},
      {"GET", "/api/v1/layouts/jobs/current/cancel", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/layouts/jobs/current/cancel", R"({"job":"save"})", 400, "unknown-field"},
      {"POST", "/api/v1/layouts/jobs/save", "", 0, "", Verb::LayoutSave},  // a layout "jobs"
      // The plans: the kind and the row in the path, the plan in a body the program judges.
      {"GET", "/api/v1/ports", "", 0, "", Verb::PortList},
      {"POST", "/api/v1/ports", "", 405, "method-not-allowed"},
      {"GET", "/api/v1/plans", "", 0, "", Verb::PlanList},
      {"POST", "/api/v1/plans/day", R"({"time":"x"})", 0, "", Verb::PlanAdd},
      {"PUT", "/api/v1/plans/once/3", "{}", 0, "", Verb::PlanModify},
      {"DELETE", "/api/v1/plans/week/0", "", 0, "", Verb::PlanDelete},
      {"DELETE", "/api/v1/plans/week/0", "{}", 0, "", Verb::PlanDelete},
      {"POST", "/api/v1/plans", "", 405, "method-not-allowed"},
      {"GET", "/api/v1/plans/day", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/plans/day/0", "{}", 405, "method-not-allowed"},
      {"GET", "/api/v1/plans/day/0", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/plans/year", "{}", 400, "bad-value"},
      {"DELETE", "/api/v1/plans/Day/x", "", 400, "bad-value"},
      {"DELETE", "/api/v1/plans/day/-1", "", 400, "bad-value"},
      {"DELETE", "/api/v1/plans/day/1e3", "", 400, "bad-value"},
      {"DELETE", "/api/v1/plans/day/1234567890", "", 400, "bad-value"},
      {"DELETE", "/api/v1/plans/day/", "", 404, "not-found"},
      {"DELETE", "/api/v1/plans/day/0/1", "", 404, "not-found"},
      {"POST", "/api/v1/plans/day", "", 400, "bad-json"},
      {"POST", "/api/v1/plans/day", "[]", 400, "bad-value"},
      {"PUT", "/api/v1/plans/day/0", R"("10:00:00")", 400, "bad-value"},
      {"DELETE", "/api/v1/plans/day/0", R"({"force":true})", 400, "unknown-field"},
      // The Mosaic Setup verbs take a JSON object, judged by their host.
      {"POST", "/api/v1/mosaic/read", R"({"channel":3,"mode":1})", 0, "", Verb::MosaicRead},
      {"POST", "/api/v1/mosaic/set", R"({"anything":1})", 0, "", Verb::MosaicSet},
      {"POST", "/api/v1/mosaic/save", "", 0, "", Verb::MosaicSave},
      {"POST", "/api/v1/mosaic/file", "{}", 0, "", Verb::MosaicFile},
      {"GET", "/api/v1/mosaic/read", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/mosaic/save", "[1,2]", 400, "bad-value"},
      {"POST", "/api/v1/mosaic/set", R"("x")", 400, "bad-value"},
      {"POST", "/api/v1/mosaic/file", "{", 400, "bad-json"},
      {"POST", "/api/v1/mosaic", "{}", 404, "not-found"},
      {"POST", "/api/v1/fast-mosaic/calculate", R"({"rows":1})", 0, "", Verb::SpliceCalculate},
      {"GET", "/api/v1/fast-mosaic/calculate", "", 405, "method-not-allowed"},
      {"GET", "/api/v1/fast-mosaic/texts", "", 0, "", Verb::FastMosaicTexts},
      {"POST", "/api/v1/fast-mosaic/texts", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/fast-mosaic/hold", "", 0, "", Verb::FastMosaicHold},
      {"POST", "/api/v1/fast-mosaic/release", R"({"hold":"a"})", 0, "", Verb::FastMosaicRelease},
      {"POST", "/api/v1/fast-mosaic/detect", R"({"hold":"a"})", 0, "", Verb::FastMosaicDetect},
      {"POST", "/api/v1/fast-mosaic/mode", R"({"mode":1})", 0, "", Verb::FastMosaicMode},
      {"POST", "/api/v1/fast-mosaic/set", R"({"side":"input"})", 0, "", Verb::FastMosaicSet},
      {"GET", "/api/v1/fast-mosaic/hold", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/fast-mosaic/set", "[]", 400, "bad-value"},
      {"POST", "/api/v1/fast-mosaic/mode", "{", 400, "bad-json"},
      {"POST", "/api/v1/fast-mosaic", "{}", 404, "not-found"},
  };
  for (const HttpCase& c : cases) {
    const std::string what = std::string(c.method) + " " + c.path + " " + c.body;
    Expect(ParseHttpCall(c.method, c.path, c.body), c.status, c.code, c.verb, c.value, what);
  }
}

TEST(RemoteCallTest, TimerStartTicksExactlyTheKindsNamed) {
  const Parsed parsed =
      ParseHttpCall("POST", "/api/v1/timer/start", R"({"kinds":["Day","once","day"]})");
  const Call& call = std::get<Call>(parsed);
  ASSERT_TRUE(call.kinds.has_value());
  EXPECT_EQ(*call.kinds, (TimerKinds{true, false, false, true}));
  // An empty list ticks nothing, which the timer then refuses as the Start button would.
  const Parsed none = ParseHttpCall("POST", "/api/v1/timer/start", R"({"kinds":[]})");
  EXPECT_EQ(std::get<Call>(none).kinds, (TimerKinds{}));
}

struct OscCase {
  const char* address;
  std::vector<OscArgument> arguments;
  int status;
  const char* code;
  Verb verb = Verb::State;
  int value = -1;
};

TEST(RemoteCallTest, OscMessagesBecomeCallsOrSayWhatIsWrong) {
  const OscCase cases[] = {
      {"/tarvik/state", {}, 0, "", Verb::State},
      {"/tarvik/source", {std::string("sdi")}, 0, "", Verb::Source, 7},
      {"/tarvik/effect", {std::string("Text")}, 0, "", Verb::Effect, 4},
      {"/tarvik/brightness", {std::int32_t{12}}, 0, "", Verb::Brightness, 12},
      // A fader's float, and one a conversion left just below the level.
      {"/tarvik/brightness", {7.0f}, 0, "", Verb::Brightness, 7},
      {"/tarvik/brightness", {6.9999f}, 0, "", Verb::Brightness, 7},
      {"/tarvik/mosaic", {std::int32_t{1}}, 0, "", Verb::MosaicMode, 1},
      {"/tarvik/timer/start", {std::string("day"), std::string("week")}, 0, "", Verb::TimerStart},
      {"/tarvik/timer/start", {}, 0, "", Verb::TimerStart},
      {"/tarvik/timer/stop", {}, 0, "", Verb::TimerStop},
      {"/tarvik/connect", {}, 0, "", Verb::Connect},
      {"/tarvik/disconnect", {}, 0, "", Verb::Disconnect},
      {"/tarvik/mosaic-mode", {std::int32_t{1}}, 404, "not-found"},
      {"/tarvik/nothing", {}, 404, "not-found"},
      {"/other/source", {std::string("HDMI")}, 404, "not-found"},
      {"/tarvik/source", {}, 400, "bad-arguments"},
      {"/tarvik/source", {std::int32_t{6}}, 400, "bad-arguments"},
      {"/tarvik/source", {std::string("HDMI"), std::string("DVI")}, 400, "bad-arguments"},
      {"/tarvik/source", {std::string("COMPOSITE")}, 400, "bad-value"},
      {"/tarvik/brightness", {std::string("8")}, 400, "bad-arguments"},
      {"/tarvik/brightness", {std::int32_t{17}}, 400, "bad-value"},
      {"/tarvik/brightness", {-0.6f}, 400, "bad-value"},
      {"/tarvik/brightness", {std::numeric_limits<float>::quiet_NaN()}, 400, "bad-value"},
      {"/tarvik/brightness", {std::int32_t{1}, std::int32_t{2}}, 400, "bad-arguments"},
      {"/tarvik/mosaic", {std::int32_t{3}}, 400, "bad-value"},
      {"/tarvik/timer/start", {std::int32_t{1}}, 400, "bad-arguments"},
      {"/tarvik/timer/stop", {std::int32_t{1}}, 400, "bad-arguments"},
      {"/tarvik/state", {std::string("all")}, 400, "bad-arguments"},
      {"/tarvik/layout", {std::string("B")}, 0, "", Verb::LayoutRecall},
      {"/tarvik/layout", {}, 400, "bad-arguments"},
      {"/tarvik/layout", {std::int32_t{2}}, 400, "bad-arguments"},
      {"/tarvik/layout/cancel", {}, 0, "", Verb::LayoutCancel},
      {"/tarvik/layout/cancel", {std::int32_t{1}}, 400, "bad-arguments"},
  };
  for (const OscCase& c : cases) {
    Expect(ParseOscCall(c.address, c.arguments), c.status, c.code, c.verb, c.value, c.address);
  }
}

// The layout's name is the path's one segment, or the OSC message's string, as it came.
TEST(RemoteCallTest, APlanIsNamedByItsKindAndRowAndCarriesItsBody) {
  const Parsed modify =
      ParseHttpCall("PUT", "/api/v1/plans/Month/12", R"({"time":"08:00:00","extra":1})");
  ASSERT_TRUE(std::holds_alternative<Call>(modify));
  const Call& call = std::get<Call>(modify);
  EXPECT_EQ(call.plan_kind, 2);
  EXPECT_EQ(call.plan_key, 12);
  EXPECT_EQ(call.fields, (nlohmann::json{{"time", "08:00:00"}, {"extra", 1}}));
  // The event of its end tells the body as it came, beside the kind and the row.
  EXPECT_EQ(CallFields(call), (nlohmann::json{{"verb", "plans/modify"},
                                              {"kind", "month"},
                                              {"key", 12},
                                              {"time", "08:00:00"},
                                              {"extra", 1}}));
  const Parsed wrong = ParseHttpCall("PATCH", "/api/v1/plans/day/0", "{}");
  ASSERT_TRUE(std::holds_alternative<Reply>(wrong));
  EXPECT_EQ(std::get<Reply>(wrong).detail["allow"], "PUT, DELETE");
  EXPECT_EQ(std::get<Reply>(ParseOscCall("/tarvik/plans", {})).status, 404);
}

TEST(RemoteCallTest, ALayoutIsNamedByItsPathOrItsOscArgument) {
  const Parsed save = ParseHttpCall("POST", "/api/v1/layouts/舞台 A/save", "");
  ASSERT_TRUE(std::holds_alternative<Call>(save));
  EXPECT_EQ(std::get<Call>(save).layout, "舞台 A");
  const Parsed recall = ParseOscCall("/tarvik/layout", {std::string("Stage B")});
  ASSERT_TRUE(std::holds_alternative<Call>(recall));
  EXPECT_EQ(std::get<Call>(recall).layout, "Stage B");
  EXPECT_EQ(CallFields(std::get<Call>(recall)),
            (nlohmann::json{{"verb", "layouts/recall"}, {"layout", "Stage B"}}));
}

// The path comes raw: each segment is decoded once, after the split, so an escaped '/' or a
// dot-segment inside a name never reaches another layout.
TEST(RemoteCallTest, ALayoutsNameIsOneRawSegmentDecodedOnce) {
  struct PathCase {
    const char* path;
    int status;  // 0: a call
    const char* code_or_name;
  };
  const PathCase cases[] = {
      {"/api/v1/layouts/Stage%20A/save", 0, "Stage A"},
      {"/api/v1/layouts/%E8%88%9E%E5%8F%B0/recall", 0, "舞台"},
      {"/api/v1/layouts/100%25/save", 0, "100%"},
      // Decoded once: "%2541" is "%41", not "A".
      {"/api/v1/layouts/%2541/save", 0, "%41"},
      {"/api/v1/layouts/q%2F..%2FStage%20A/save", 400, "bad-name"},
      {"/api/v1/layouts/%2Fx/save", 400, "bad-name"},
      {"/api/v1/layouts/..%2Fx/save", 400, "bad-name"},
      {"/api/v1/layouts/x%2f/recall", 400, "bad-name"},
      {"/api/v1/layouts/a%00b/save", 400, "bad-path"},
      {"/api/v1/sour%00ce", 400, "bad-path"},
      {"/api/v1/layouts/a%2/save", 400, "bad-path"},
      {"/api/v1/layouts/a%zz/save", 400, "bad-path"},
      {"/api/v1/layouts/a%/save", 400, "bad-path"},
      // A dot-segment stays a segment: here more of them than a layout's path has.
      {"/api/v1/layouts/q/../Stage%20A/save", 404, "not-found"},
      {"/api/v1/timer%2Fstart", 404, "not-found"},
      {"/api/v1/%73tate", 0, ""},
  };
  for (const PathCase& c : cases) {
    const bool get = std::string_view(c.path).ends_with("tate");
    const Parsed parsed = ParseHttpCall(get ? "GET" : "POST", c.path, "");
    if (c.status == 0) {
      const Call* call = std::get_if<Call>(&parsed);
      ASSERT_NE(call, nullptr) << c.path << ": " << std::get<Reply>(parsed).Body().dump();
      EXPECT_EQ(call->layout, c.code_or_name) << c.path;
    } else {
      const Reply* reply = std::get_if<Reply>(&parsed);
      ASSERT_NE(reply, nullptr) << c.path << " was taken for a call";
      EXPECT_EQ(reply->status, c.status) << c.path;
      EXPECT_EQ(reply->code, c.code_or_name) << c.path;
    }
  }
}

TEST(RemoteCallTest, ReplyBodiesCarryStatusCodeMessageAndDetail) {
  Reply ok;
  ok.detail["reply"] = "7a";
  EXPECT_EQ(ok.Body(), nlohmann::json::parse(R"({"status":"ok","code":"ok","reply":"7a"})"));
  Reply refused = Reply::Error(422, "refused", "Not Workable");
  refused.detail["rule"] = "not-workable";
  EXPECT_EQ(refused.Body(), nlohmann::json::parse(R"({"status":"error","code":"refused",
      "message":"Not Workable","rule":"not-workable"})"));
  // An OSC string is any bytes; the error that quotes it is still JSON a client can read.
  const Parsed odd = ParseOscCall("/tarvik/source", {std::string("HD\xffMI")});
  const nlohmann::json body = nlohmann::json::parse(JsonText(std::get<Reply>(odd).Body()));
  EXPECT_EQ(body["code"], "bad-value");
}

}  // namespace
}  // namespace tarvik::remote
