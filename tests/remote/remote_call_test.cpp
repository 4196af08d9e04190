/*
 * Checks how a request from the network becomes a Call, or a Reply that says what is wrong with
 * it. Tables of requests go through ParseHttpCall and ParseOscCall; Expect takes the variant they
 * return and compares it with the row, using ValueOf to draw one number out of a call. Further
 * tests look at what such a row cannot hold: the client's id, the kinds ticked, names, bodies, and
 * what CallFields tells of them. The last turns replies into JSON. No host runs here, so a call
 * that parses may still be refused by one.
 */
#include "remote/remote_call.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvik::remote {
namespace {

// What a request must come to: a call with its value, or an error with its status and code.
struct HttpCase {
  const char* method;
  // The path as the parser receives it, with its escapes not yet decoded.
  const char* path;
  const char* body;
  int status;        // 0: a call
  const char* code;  // the error's code
  // Expect does not look at the verb of an error, so those rows leave it at its default.
  Verb verb = Verb::State;
  int value = -1;  // the source code, effect code or number of the call; -1: not looked at
};

// Draws out the one number that a row's value is compared with. A connect gives the length of its
// port's name: 12 for /dev/ttyUSB0, 4 for COM3, 0 when the body names none. Verbs without such a
// number give -1, and their rows leave value at -1, which Expect skips.
int ValueOf(const Call& call) {
  switch (call.verb) {
    case Verb::Source:
      // These codes are not the numbers a plan stores for its source: HDMI is 6 here, but 5 in the
      // plan editor's result.
      return static_cast<int>(call.source);
    case Verb::Effect:
      return static_cast<int>(call.effect);
    case Verb::Brightness:
    case Verb::MosaicMode:
    case Verb::DeviceId:
      return call.number;
    case Verb::Connect:
      return static_cast<int>(call.port.size());
    default:
      return -1;
  }
}

// Status 0 stands for a call, another number for the error expected. A failed ASSERT returns from
// this function and not from the test that called it, so one bad row is reported and the caller's
// loop goes on.
void Expect(const Parsed& parsed, int status, const char* code, Verb verb, int value,
            const std::string& what) {
  if (status == 0) {
    const Call* call = std::get_if<Call>(&parsed);
    // The text after << is evaluated only when the check fails, which is when parsed holds a
    // Reply, so std::get does not throw.
    ASSERT_NE(call, nullptr) << what << ": " << std::get<Reply>(parsed).Body().dump();
    EXPECT_EQ(call->verb, verb) << what;
    // 0 is a value to be checked, as for source V1 or brightness 0, so the mark for not looking is
    // a negative number.
    if (value >= 0) {
      EXPECT_EQ(ValueOf(*call), value) << what;
    }
  } else {
    const Reply* reply = std::get_if<Reply>(&parsed);
    ASSERT_NE(reply, nullptr) << what << " was taken for a call";
    EXPECT_EQ(reply->status, status) << what;
    EXPECT_EQ(reply->code, code) << what;
    // The wording is left open, but an error must say something.
    EXPECT_FALSE(reply->message.empty()) << what;
  }
}

// An unknown path gives 404, and a known path with a method it does not take gives 405, before the
// body counts: GET on /api/v1/source is 405 although its empty body would be bad-json in a POST. A
// trailing slash makes another path, so /api/v1/state/ is 404.
TEST(RemoteCallTest, HttpRequestsBecomeCallsOrSayWhatIsWrong) {
  // Text that does not parse is bad-json; JSON of the wrong shape, or a missing or wrong value, is
  // bad-value; a field the verb does not take is unknown-field. A blank body will do where the
  // verb needs no field, but is bad-json where it needs one. Source names match in either case, so
  // hdmi gives 6, while field names do not: Source is an unknown field. 1e400 is too large for a
  // double, so the parser rejects the text itself and the code is bad-json, not bad-value.
  const HttpCase cases[] = {
      {"GET", "/api/v1/state", "", 0, "", Verb::State},
      {"GET", "/api/v1/capabilities", "", 0, "", Verb::Capabilities},
      {"POST", "/api/v1/capabilities", "", 405, "method-not-allowed"},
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
      {"POST", "/api/v1/connect", R"("x")", 400, "bad-value"},
      // The connection: a port to connect on, the device id, Set ID, AutoConnect and StartTimer.
      {"POST", "/api/v1/connect", "{}", 0, "", Verb::Connect, 0},
      {"POST", "/api/v1/connect", R"({"port":"/dev/ttyUSB0"})", 0, "", Verb::Connect, 12},
      {"POST", "/api/v1/connect", R"({"port":"COM3"})", 0, "", Verb::Connect, 4},
      {"POST", "/api/v1/connect", R"({"port":""})", 400, "bad-value"},
      {"POST", "/api/v1/connect", R"({"port":3})", 400, "bad-value"},
      {"POST", "/api/v1/connect", R"({"port":null})", 400, "bad-value"},
      {"POST", "/api/v1/connect", R"({"port":"/dev/tty\u0001S0"})", 400, "bad-value"},
      {"POST", "/api/v1/connect", R"({"port":"COM1","baud":9600})", 400, "unknown-field"},
      {"GET", "/api/v1/connect", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/device-id", R"({"device_id":1})", 0, "", Verb::DeviceId, 1},
      {"POST", "/api/v1/device-id", R"({"device_id":255})", 0, "", Verb::DeviceId, 255},
      {"POST", "/api/v1/device-id", R"({"device_id":0})", 400, "bad-value"},
      {"POST", "/api/v1/device-id", R"({"device_id":256})", 400, "bad-value"},
      {"POST", "/api/v1/device-id", R"({"device_id":"7"})", 400, "bad-value"},
      {"POST", "/api/v1/device-id", R"({"device_id":7.5})", 400, "bad-value"},
      {"POST", "/api/v1/device-id", "", 400, "bad-json"},
      {"POST", "/api/v1/device-id", "{}", 400, "bad-value"},
      {"POST", "/api/v1/device-id", R"({"device_id":7,"save":true})", 400, "unknown-field"},
      {"POST", "/api/v1/set-id", "", 0, "", Verb::SetId},
      {"POST", "/api/v1/set-id", "{}", 0, "", Verb::SetId},
      {"POST", "/api/v1/set-id", R"({"device_id":3})", 400, "unknown-field"},
      {"GET", "/api/v1/connect-flags", "", 0, "", Verb::ConnectFlags},
      {"PUT", "/api/v1/connect-flags", R"({"auto_connect":true})", 0, "", Verb::ConnectFlagsKeep},
      {"PUT", "/api/v1/connect-flags", "[]", 400, "bad-value"},
      {"POST", "/api/v1/connect-flags", "{}", 405, "method-not-allowed"},
      {"GET", "/api/v1/layouts", "", 0, "", Verb::LayoutList},
      {"POST", "/api/v1/layouts/Stage A/save", "", 0, "", Verb::LayoutSave},
      {"POST", "/api/v1/layouts/B/recall", "{}", 0, "", Verb::LayoutRecall},
      {"POST", "/api/v1/layouts", "", 405, "method-not-allowed"},
      {"GET", "/api/v1/layouts/B/recall", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/layouts//save", "", 404, "not-found"},
      {"POST", "/api/v1/layouts/../save", "", 0, "", Verb::LayoutSave},  // the name rule refuses
      {"POST", "/api/v1/layouts/a/b/save", "", 404, "not-found"},
      {"POST", "/api/v1/layouts/B/delete", "", 404, "not-found"},
      {"POST", "/api/v1/layouts/B", "", 405, "method-not-allowed"},  // DELETE only
      // A layout compared, deleted, downloaded and uploaded: its name in the path.
      {"POST", "/api/v1/layouts/B/compare", "", 0, "", Verb::LayoutCompare},
      {"POST", "/api/v1/layouts/B/compare", R"({"with":"C"})", 0, "", Verb::LayoutCompare},
      {"POST", "/api/v1/layouts/B/compare", "[]", 400, "bad-value"},
      {"POST", "/api/v1/layouts/B/compare", "{", 400, "bad-json"},
      {"GET", "/api/v1/layouts/B/compare", "", 405, "method-not-allowed"},
      {"DELETE", "/api/v1/layouts/Stage%20A", "", 0, "", Verb::LayoutDelete},
      {"DELETE", "/api/v1/layouts/B", "{}", 0, "", Verb::LayoutDelete},
      {"DELETE", "/api/v1/layouts/B", R"({"force":true})", 400, "unknown-field"},
      {"DELETE", "/api/v1/layouts/", "", 404, "not-found"},
      {"DELETE", "/api/v1/layouts", "", 405, "method-not-allowed"},
      {"DELETE", "/api/v1/layouts/q%2F..%2FB", "", 400, "bad-name"},
      {"GET", "/api/v1/layouts/B/file", "", 0, "", Verb::LayoutDownload},
      {"GET", "/api/v1/layouts/B/file", R"({"as":"x"})", 400, "unknown-field"},
      {"PUT", "/api/v1/layouts/B/file", R"({"file":"[MODE0]"})", 0, "", Verb::LayoutUpload},
      {"PUT", "/api/v1/layouts/B/file", "", 400, "bad-json"},
      {"PUT", "/api/v1/layouts/B/file", R"("[MODE0]")", 400, "bad-value"},
      {"POST", "/api/v1/layouts/B/file", "{}", 405, "method-not-allowed"},
      {"DELETE", "/api/v1/layouts/B/file", "", 405, "method-not-allowed"},
      {"PUT", "/api/v1/layouts/a%2Fb/file", R"({"file":""})", 400, "bad-name"},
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
      {"POST", "/api/v1/mosaic/hold", "", 0, "", Verb::MosaicHold},
      {"POST", "/api/v1/mosaic/release", R"({"hold":"a"})", 0, "", Verb::MosaicRelease},
      {"GET", "/api/v1/mosaic/hold", "", 405, "method-not-allowed"},
      {"POST", "/api/v1/mosaic/mode", R"({"hold":"a","mode":1})", 0, "", Verb::MosaicSwitch},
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
  // Where the body is left to a host, a JSON object is enough here: {"anything":1} is a call for
  // mosaic/set, while [1,2] for mosaic/save is not. A plan's row in the path must be a short run
  // of digits, so -1, 1e3 and the ten digits of 1234567890 are refused.
  for (const HttpCase& c : cases) {
    // The label carries the whole request because many rows share a path, and a failure is
    // reported at a line of Expect, which does not show the row.
    const std::string what = std::string(c.method) + " " + c.path + " " + c.body;
    Expect(ParseHttpCall(c.method, c.path, c.body), c.status, c.code, c.verb, c.value, what);
  }
}

// A client names its command with "id" beside what the verb takes, whatever the verb; the id is
// kept apart from the fields a host judges.
TEST(RemoteCallTest, AClientsIdIsTakenBesideTheVerbsFieldOrRefusedNamingIt) {
  // An id of exactly kLongestCallId characters must pass and one of a character more must not; two
  // rows below are built from this string.
  const std::string longest(kLongestCallId, 'x');
  struct IdCase {
    // A std::string and not a const char pointer, as the bodies with the longest id are pieced
    // together at run time and the row has to own them.
    const char* path;
    std::string body;
    std::string id;  // empty: refused
  };
  const IdCase cases[] = {
      {"/api/v1/source", R"({"source":"HDMI","id":"cue 12/a"})", "cue 12/a"},
      {"/api/v1/brightness", R"({"id":"~!","level":3})", "~!"},
      {"/api/v1/timer/stop", R"({"id":"stop-1"})", "stop-1"},
      {"/api/v1/timer/start", R"({"kinds":["day"],"id":"t"})", "t"},
      {"/api/v1/layouts/A/recall", R"({"id":"r"})", "r"},
      {"/api/v1/source", R"({"source":"HDMI","id":")" + longest + R"("})", longest},
      {"/api/v1/source", R"({"source":"HDMI","id":")" + longest + R"(x"})", ""},
      {"/api/v1/source", R"({"source":"HDMI","id":""})", ""},
      {"/api/v1/source", R"({"source":"HDMI","id":7})", ""},
      {"/api/v1/source", R"({"source":"HDMI","id":null})", ""},
      {"/api/v1/source", R"({"source":"HDMI","id":"tab\there"})", ""},
      {"/api/v1/source", R"({"source":"HDMI","id":"caf\u00e9"})", ""},
      {"/api/v1/timer/stop", R"({"id":["x"]})", ""},
  };
  for (const IdCase& c : cases) {
    const Parsed parsed = ParseHttpCall("POST", c.path, c.body);
    if (c.id.empty()) {
      const Reply* reply = std::get_if<Reply>(&parsed);
      ASSERT_NE(reply, nullptr) << c.body;
      EXPECT_EQ(reply->status, 400) << c.body;
      EXPECT_EQ(reply->code, "bad-value") << c.body;
      // A fault in the verb's own field has the same status and code, so the field's name is what
      // shows that the id was at fault.
      EXPECT_EQ(reply->detail.value("field", ""), "id") << c.body;
    } else {
      const Call* call = std::get_if<Call>(&parsed);
      ASSERT_NE(call, nullptr) << c.body << ": " << std::get<Reply>(parsed).Body().dump();
      EXPECT_EQ(call->id, c.id) << c.body;
    }
  }
  // An id alone is no source; a plan's body goes to its host without it.
  Expect(ParseHttpCall("POST", "/api/v1/source", R"({"id":"x"})"), 400, "bad-value", Verb::Source,
         -1, "an id without its source");
  // A plan's host refuses fields it does not know, so an id left in the body would spoil a good
  // plan. It has to move to call.id and be gone from fields, with the rest unchanged.
  const Parsed plan = ParseHttpCall("POST", "/api/v1/plans/day", R"({"id":"p","time":"08:00:00"})");
  ASSERT_TRUE(std::holds_alternative<Call>(plan));
  EXPECT_EQ(std::get<Call>(plan).fields, nlohmann::json::parse(R"({"time":"08:00:00"})"));
  EXPECT_EQ(std::get<Call>(plan).id, "p");
}

TEST(RemoteCallTest, TimerStartTicksExactlyTheKindsNamed) {
  // Kinds match in either case and a repeated one counts once: Day, once and day tick the first
  // and the last of the four places and leave the two between them false.
  const Parsed parsed =
      ParseHttpCall("POST", "/api/v1/timer/start", R"({"kinds":["Day","once","day"]})");
  // std::get throws if the request was refused, which fails the test before the reference is used.
  const Call& call = std::get<Call>(parsed);
  // kinds is optional, so a call that names no kinds can be told apart from one that names an
  // empty list.
  ASSERT_TRUE(call.kinds.has_value());
  EXPECT_EQ(*call.kinds, (TimerKinds{true, false, false, true}));
  // An empty list ticks nothing, which the timer then refuses as the Start button would.
  const Parsed none = ParseHttpCall("POST", "/api/v1/timer/start", R"({"kinds":[]})");
  // An optional equals a plain value only when it holds one, so this also checks that the empty
  // list was kept as a choice and not dropped as if kinds had been left out.
  EXPECT_EQ(std::get<Call>(none).kinds, (TimerKinds{}));
}

// The OSC counterpart of HttpCase. There is no method, and in place of named JSON fields comes an
// ordered list of typed arguments, whose types are judged along with their values.
struct OscCase {
  const char* address;
  std::vector<OscArgument> arguments;
  int status;
  const char* code;
  Verb verb = Verb::State;
  int value = -1;
};

// OSC addresses do not simply repeat the HTTP paths: the mosaic mode is set at /tarvik/mosaic,
// while /tarvik/mosaic-mode, /tarvik/device-id and /tarvik/set-id are unknown and give 404.
TEST(RemoteCallTest, OscMessagesBecomeCallsOrSayWhatIsWrong) {
  // A wrong number or type of arguments is bad-arguments; the right type with an unknown or
  // out-of-range value is bad-value. So the string 8 for brightness is bad-arguments here, though
  // HTTP calls it bad-value. A float goes to the nearest level: 6.9999 gives 7, while -0.6 comes
  // to -1 and is refused. NaN has no nearest level and is refused as well; converting it to an int
  // would be undefined behaviour.
  const OscCase cases[] = {
      {"/tarvik/state", {}, 0, "", Verb::State},
      {"/tarvik/capabilities", {}, 0, "", Verb::Capabilities},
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
      {"/tarvik/connect", {std::int32_t{2}}, 400, "bad-arguments"},
      {"/tarvik/device-id", {std::int32_t{9}}, 404, "not-found"},
      {"/tarvik/set-id", {}, 404, "not-found"},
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
    // The label is the address alone, so rows that share one are told apart by the expected values
    // in the failure.
    Expect(ParseOscCall(c.address, c.arguments), c.status, c.code, c.verb, c.value, c.address);
  }
}

// The layout's name is the path's one segment, or the OSC message's string, as it came.
TEST(RemoteCallTest, APlanIsNamedByItsKindAndRowAndCarriesItsBody) {
  // Month in the path gives kind 2, its place in day, week, month, once counted from 0, so its
  // capital does not matter. The extra field is passed on, because a plan's fields are judged by
  // the host and not by the parser.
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
  // A method the path does not take is refused together with the ones it does, joined by commas as
  // in an HTTP Allow header.
  const Parsed wrong = ParseHttpCall("PATCH", "/api/v1/plans/day/0", "{}");
  ASSERT_TRUE(std::holds_alternative<Reply>(wrong));
  EXPECT_EQ(std::get<Reply>(wrong).detail["allow"], "PUT, DELETE");
  // Plans have no OSC address, so this ends as an unknown one.
  EXPECT_EQ(std::get<Reply>(ParseOscCall("/tarvik/plans", {})).status, 404);
}

TEST(RemoteCallTest, ALayoutIsNamedByItsPathOrItsOscArgument) {
  // Letters beyond ASCII and a bare space are taken unescaped; the escaped forms of such names are
  // tried in the path test further down.
  const Parsed save = ParseHttpCall("POST", "/api/v1/layouts/舞台 A/save", "");
  ASSERT_TRUE(std::holds_alternative<Call>(save));
  EXPECT_EQ(std::get<Call>(save).layout, "舞台 A");
  const Parsed recall = ParseOscCall("/tarvik/layout", {std::string("Stage B")});
  ASSERT_TRUE(std::holds_alternative<Call>(recall));
  EXPECT_EQ(std::get<Call>(recall).layout, "Stage B");
  // The event tells the call as layouts/recall and not by the address /tarvik/layout it came in
  // on, so it does not depend on the protocol.
  EXPECT_EQ(CallFields(std::get<Call>(recall)),
            (nlohmann::json{{"verb", "layouts/recall"}, {"layout", "Stage B"}}));
}

// A command event names the layout of every layout verb, and never repeats an uploaded file.
TEST(RemoteCallTest, LayoutVerbsTellTheirLayoutButNotTheFile) {
  const struct {
    const char* method;
    const char* path;
    const char* body;
    // The whole event expected. nlohmann::json reads a braced list of pairs that each begin with a
    // string as an object, so no explicit type is needed in the rows.
    nlohmann::json fields;
  } cases[] = {
      {"DELETE",
       "/api/v1/layouts/Stage%20A",
       "",
       {{"verb", "layouts/delete"}, {"layout", "Stage A"}}},
      {"GET", "/api/v1/layouts/B/file", "", {{"verb", "layouts/download"}, {"layout", "B"}}},
      {"PUT",
       "/api/v1/layouts/B/file",
       R"({"file":"[MODE0]\nIn1=1,2,3,4","replace":true})",
       {{"verb", "layouts/upload"}, {"layout", "B"}, {"replace", true}}},
      {"POST",
       "/api/v1/layouts/B/compare",
       R"({"with":"C"})",
       {{"verb", "layouts/compare"}, {"layout", "B"}, {"with", "C"}}},
  };
  for (const auto& c : cases) {
    const Parsed parsed = ParseHttpCall(c.method, c.path, c.body);
    // This ASSERT stands in the test itself, so a refused row ends the test and later rows are not
    // tried, unlike with Expect.
    ASSERT_TRUE(std::holds_alternative<Call>(parsed)) << c.path;
    // Whole objects are compared, so a field too many fails as surely as a missing one. In the
    // upload row replace must stay and file must be gone.
    EXPECT_EQ(CallFields(std::get<Call>(parsed)), c.fields) << c.path;
  }
}

// The path comes raw: each segment is decoded once, after the split, so an escaped '/' or a
// dot-segment inside a name never reaches another layout.
TEST(RemoteCallTest, ALayoutsNameIsOneRawSegmentDecodedOnce) {
  struct PathCase {
    const char* path;
    int status;  // 0: a call
    // One column with two meanings: the layout's decoded name for a call, the error's code for a
    // refusal. The state row expects an empty name, as that call has no layout.
    const char* code_or_name;
  };
  // An escape that is cut short, is not hex or gives a NUL byte is bad-path, in a layout's name or
  // in a fixed word. A name that holds a slash once decoded is bad-name. Elsewhere an escaped
  // slash does not split the path: timer%2Fstart is one segment that matches nothing, hence 404
  // and not a started timer. Fixed words are matched after decoding, so %73tate is state.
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
    // The state row is the one that needs GET. Its s is written as %73, so the raw path ends in
    // tate and a look for state would miss it. The other rows are sent as POST, which save and
    // recall take.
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
  // A Reply starts out as a success. The fields of its detail are set beside status and code at
  // the top level, and a success without a message has no message key, since the comparison takes
  // in the whole object.
  Reply ok;
  ok.detail["reply"] = "7a";
  EXPECT_EQ(ok.Body(), nlohmann::json::parse(R"({"status":"ok","code":"ok","reply":"7a"})"));
  // The number 422 is the HTTP status and stays out of the body, where status is just the word
  // error. The rule in the detail is again a top-level field.
  Reply refused = Reply::Error(422, "refused", "Not Workable");
  refused.detail["rule"] = "not-workable";
  EXPECT_EQ(refused.Body(), nlohmann::json::parse(R"({"status":"error","code":"refused",
      "message":"Not Workable","rule":"not-workable"})"));
  // An OSC string is any bytes; the error that quotes it is still JSON a client can read.
  const Parsed odd = ParseOscCall("/tarvik/source", {std::string("HD\xffMI")});
  // nlohmann's dump() throws on invalid UTF-8 by default, so the body is written through JsonText
  // instead. Parsing the result again shows that what a client receives is JSON.
  const nlohmann::json body = nlohmann::json::parse(JsonText(std::get<Reply>(odd).Body()));
  EXPECT_EQ(body["code"], "bad-value");
}

}  // namespace
}  // namespace tarvik::remote
