/*
 * Drives the Fast Mosaic verbs as a browser would, by direct calls to FastMosaicVerbs::Run, and
 * checks three things: the reply, the line holder the session reports, and the frames that reach
 * the scripted port. A test first takes the hold, then sends the id it got with its later calls.
 * The lease runs on a clock of its own that the tests move by hand; a hold that has run out is
 * seen to go once ReleaseExpired is called.
 */
#include "programs/fast_mosaic_verbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/line_holder_texts.h"
#include "fastmosaic/splice_calculation.h"
#include "link/commands.h"
#include "mosaic/geometry_commands.h"
#include "tests/remote/remote_fixture.h"

namespace tarvik {
namespace {

using nlohmann::json;
using remote::Call;
using remote::Reply;
using remote::Verb;

// The address becomes part of the holder's name, so the texts expected below spell it out and must
// change with it.
constexpr const char* kTablet = "192.168.1.40";

// Over a connected Tarvik-B (eight outputs) at 1280 x 1024 in Mode0, on a scripted line that
// echoes every command.
class FastMosaicVerbsTest : public ::testing::Test, public remote::testing::RemoteFixture {
 protected:
  // A fatal failure here makes GoogleTest skip the test's body, so no test runs on a line that did
  // not connect.
  void SetUp() override { ASSERT_TRUE(Connect()); }

  // Calls the verbs without HTTP in between. Passing another `client` plays a second browser
  // against the one that holds the line.
  Reply Run(Verb verb, json fields, const char* client = kTablet) {
    Call call;
    call.verb = verb;
    call.fields = std::move(fields);
    call.client = client;
    return verbs.Run(call);
  }
  // The hold's id, taken from kTablet.
  std::string Take() {
    // The status check is not fatal: if the hold is refused, the caller goes on with an empty id
    // and its own checks fail after it.
    const Reply reply = Run(Verb::FastMosaicHold, json::object());
    EXPECT_EQ(reply.status, 200) << reply.Body().dump();
    return reply.detail.value("hold", "");
  }
  // The frames written that are no query (the workers' polls, Detect's).
  std::vector<DeviceFrame> Sent() const {
    std::vector<DeviceFrame> sent;
    for (const auto& written : port.Writes()) {
      // The third byte tells the commands apart. Polls are written at the workers' own pace, so a
      // count that took them in would differ from run to run.
      const std::uint8_t code = written.frame[2];
      if (code != command::kStatusQuery && code != command::kIdentityQuery &&
          code != command::kHandshake)
        sent.push_back(written.frame);
    }
    return sent;
  }

  // The lease's own time: the workers' sleeps move the line's virtual time on meanwhile.
  ::tarvik::testing::VirtualClock lease_time;
  // Members are built in the order they are declared, so the clock has to stand above the verbs
  // that are given it.
  FastMosaicVerbs verbs{session, lease_time};
};

// Walks one hold through its whole life: taken, named in both languages and in the state, defended
// against others, renewed, given back, and then refused under its old id.
TEST_F(FastMosaicVerbsTest, OneBrowserHoldsTheLineNamedByItsAddressUntilItGivesItBack) {
  // The dialog's words, from its table, need no hold.
  const Reply texts = Run(Verb::FastMosaicTexts, json::object());
  EXPECT_EQ(texts.detail["en"]["autoCalculate"], "Auto Calculate");
  EXPECT_EQ(texts.detail["zh"]["autoCalculate"], "自动计算");
  EXPECT_EQ(texts.detail["en"]["calculated"], "Calculated");
  // The index counts from zero, so caption 2 is the one for OUT3.
  EXPECT_EQ(texts.detail["zh"]["inputCaptions"][2], "输入（窗口号：OUT3）");
  EXPECT_EQ(texts.detail["en"]["preview"],
            "Effects show（Please enter each screen width and height values：Width<=1280，"
            "Height<=1024）");
  EXPECT_EQ(texts.detail["presets"][2], json({{"label", "1X3"}, {"rows", 1}, {"columns", 3}}));

  const Reply taken = Run(Verb::FastMosaicHold, json::object());
  ASSERT_EQ(taken.status, 200) << taken.Body().dump();
  const std::string hold = taken.detail["hold"];
  EXPECT_EQ(session.LineHolderNow(), LineHolder::FastMosaic);
  EXPECT_EQ(LineHeldText(LineHolder::FastMosaic, Language::English, session.HolderPlace()),
            "The line is held by Fast Mosaic (browser, 192.168.1.40)");
  EXPECT_EQ(LineHeldText(LineHolder::FastMosaic, Language::Chinese, session.HolderPlace()),
            "串口被快速拼接（浏览器，192.168.1.40）占用");
  // The state carries the place by itself as well as inside the finished sentence.
  const json state = remote::StateJson(control.CurrentState());
  EXPECT_EQ(state["line_held_at"], kTablet);
  EXPECT_EQ(state["line_holder_en"], "Fast Mosaic (browser, 192.168.1.40)");

  // A second browser, a stale id and a panel press are refused, naming the holder.
  for (const Reply& refused : {Run(Verb::FastMosaicHold, json::object(), "192.168.1.41"),
                               Run(Verb::FastMosaicDetect, {{"hold", hold + "x"}}, "192.168.1.41"),
                               *RunCall(remote::testing::SourceCall(SourceCode::HDMI))}) {
    // All three get the same answer, whether they come from a browser or from the panel's own
    // route: 409, a fixed key for programs and a text for people.
    EXPECT_EQ(refused.status, 409) << refused.Body().dump();
    EXPECT_EQ(refused.code, "line-held");
    EXPECT_EQ(refused.detail.value("held_by", ""), "fast-mosaic");
    EXPECT_EQ(refused.detail.value("holder_en", ""), "Fast Mosaic (browser, 192.168.1.40)");
    EXPECT_EQ(refused.detail.value("message_zh", ""), "串口被快速拼接（浏览器，192.168.1.40）占用");
  }
  // The same verb with the hold's own id is a renewal, and the refusals before it have not cost
  // the holder its place.
  EXPECT_EQ(Run(Verb::FastMosaicHold, {{"hold", hold}}).status, 200);

  EXPECT_EQ(Run(Verb::FastMosaicRelease, {{"hold", hold}}).status, 200);
  EXPECT_FALSE(session.LineHolderNow());
  EXPECT_EQ(session.HolderPlace(), "");
  const Reply after = Run(Verb::FastMosaicDetect, {{"hold", hold}});
  // The line is free by now, so the code tells the browser that its own hold is over, not that
  // somebody else has the line.
  EXPECT_EQ(after.code, "hold-ended");
  // The workers were only kept off: the panel goes on at once.
  EXPECT_EQ(RunCall(remote::testing::SourceCall(SourceCode::HDMI))->status, 200);
}

// Pins the lease to the millisecond: the hold stands at kLeaseMs - 1 after its last use and is
// gone at kLeaseMs.
TEST_F(FastMosaicVerbsTest, AHoldNotRenewedEndsByItselfWithinTenSeconds) {
  // Three renewal periods fit into one lease, so two renewals in a row can be lost and the third
  // still falls due within it.
  static_assert(BrowserHold::kLeaseMs <= 10000 &&
                BrowserHold::kRenewMs * 3 <= BrowserHold::kLeaseMs);
  const std::string hold = Take();
  lease_time.Advance(BrowserHold::kLeaseMs - 1);
  verbs.ReleaseExpired();
  ASSERT_EQ(session.LineHolderNow(), LineHolder::FastMosaic);
  // A renewal, and an exchange, each start the lease again.
  ASSERT_EQ(Run(Verb::FastMosaicHold, {{"hold", hold}}).status, 200);
  // Almost two leases have passed since the hold was taken, so the Mode call can succeed only if
  // the renewal above started the time again.
  lease_time.Advance(BrowserHold::kLeaseMs - 1);
  ASSERT_EQ(Run(Verb::FastMosaicMode, {{"hold", hold}, {"mode", 1}}).status, 200);
  lease_time.Advance(BrowserHold::kLeaseMs - 1);
  verbs.ReleaseExpired();
  ASSERT_EQ(session.LineHolderNow(), LineHolder::FastMosaic);
  // This last millisecond makes exactly kLeaseMs since the Mode exchange.
  lease_time.Advance(1);
  verbs.ReleaseExpired();
  EXPECT_FALSE(session.LineHolderNow());
  // A renewal that comes too late does not revive the hold; the browser has to take a new one.
  EXPECT_EQ(Run(Verb::FastMosaicHold, {{"hold", hold}}).code, "hold-ended");
  // The line is free for the next browser.
  EXPECT_FALSE(Take().empty());
}

// One refused call: the body to send, and the status and code expected back.
struct BadCase {
  Verb verb;
  json fields;  // "hold" is added, the hold's own, unless the case has one
  int status;
  const char* code;
};

// Runs a table of bad bodies under one valid hold, so that each refusal comes from the body and
// not from a line that is not held.
TEST_F(FastMosaicVerbsTest, EveryVerbRefusesABadBodyAndSendsNothing) {
  const std::string hold = Take();
  const json eight = {0, 0, 0, 0, 0, 0, 0, 0};
  const json good_set = {
      {"side", "input"}, {"screen", 0}, {"calculated", eight}, {"adjusted", eight}};
  // Works on a copy of good_set, so a case differs from it in one field: a known key is
  // overwritten, while an unknown one such as "value" is added.
  const auto set_with = [&](const char* key, json value) {
    json fields = good_set;
    fields[key] = std::move(value);
    return fields;
  };
  // The statuses follow the kind of fault: 400 for a wrong shape, type or field, 422 for a number
  // beyond its bounds, 409 for a call made too early. The 422 case also comes before any Detect,
  // which shows that bounds are checked first. Entries may be numbers or text, as "5000" and 640
  // show.
  const BadCase cases[] = {
      {Verb::FastMosaicHold, {{"hold", 5}}, 400, "bad-value"},
      {Verb::FastMosaicHold, {{"hold", hold}, {"lease", 1}}, 400, "unknown-field"},
      {Verb::FastMosaicRelease, {{"hold", nullptr}}, 400, "bad-value"},
      {Verb::FastMosaicDetect, {{"mode", 1}}, 400, "unknown-field"},
      {Verb::FastMosaicMode, json::object(), 400, "bad-value"},
      {Verb::FastMosaicMode, {{"mode", 3}}, 400, "bad-value"},
      {Verb::FastMosaicMode, {{"mode", "1"}}, 400, "bad-value"},
      {Verb::FastMosaicMode, {{"mode", 0.5}}, 400, "bad-value"},
      {Verb::FastMosaicMode, {{"mode", 1}, {"channel", 1}}, 400, "unknown-field"},
      {Verb::FastMosaicSet, set_with("side", "left"), 400, "bad-value"},
      {Verb::FastMosaicSet, set_with("screen", -1), 400, "bad-value"},
      // Four screens until Detect has named the model, as the dialog's grid.
      {Verb::FastMosaicSet, set_with("screen", 4), 400, "bad-value"},
      {Verb::FastMosaicSet, set_with("calculated", {0, 0, 0, 0, 0, 0, 0}), 400, "bad-value"},
      {Verb::FastMosaicSet, set_with("adjusted", {0, 0, 0, 0, 0, 0, 0, nullptr}), 400, "bad-value"},
      {Verb::FastMosaicSet, set_with("value", 1), 400, "unknown-field"},
      // The dialog's own refusals: a value beyond its bounds, and a Set before any Detect.
      {Verb::FastMosaicSet, set_with("calculated", {"5000", 0, 0, 0, 0, 0, 0, 0}), 422,
       "out-of-range"},
      {Verb::FastMosaicSet, set_with("calculated", {640, 1024, 0, 0, 640, 1024, 0, 0}), 409,
       "not-detected"},
  };
  for (const BadCase& c : cases) {
    json fields = c.fields;
    // A case that brings its own "hold", even a null one, keeps it; otherwise the bad id would be
    // replaced by the good one.
    if (!fields.contains("hold")) fields["hold"] = hold;
    // Counted anew for each case, so one case that does send a frame does not fail those after it.
    const std::size_t before = Sent().size();
    const Reply reply = Run(c.verb, fields);
    const std::string what = std::string(remote::VerbName(c.verb)) + " " + c.fields.dump();
    EXPECT_EQ(reply.status, c.status) << what << ": " << reply.Body().dump();
    EXPECT_EQ(reply.code, c.code) << what;
    EXPECT_EQ(Sent().size(), before) << what;
  }
  // The refused calls, a Release with a null id among them, have left the hold in place.
  EXPECT_EQ(session.LineHolderNow(), LineHolder::FastMosaic);
}

// Checks the frames of a Set against AutoCalculate itself, so the expected window is worked out by
// the core and not copied here as numbers.
TEST_F(FastMosaicVerbsTest, DetectThenSetSendsTheWindowTheDialogsCoreCalculatedToTheScreen) {
  const std::string hold = Take();
  const Reply detected = Run(Verb::FastMosaicDetect, {{"hold", hold}});
  ASSERT_EQ(detected.status, 200) << detected.Body().dump();
  EXPECT_EQ(detected.detail["resolution"], json({{"width", 1280}, {"height", 1024}}));
  EXPECT_EQ(detected.detail["outputs"], 8);
  EXPECT_EQ(detected.detail["mosaic_mode"], 0);
  ASSERT_EQ(Run(Verb::FastMosaicMode, {{"hold", hold}, {"mode", 2}}).status, 200);

  // 1X3, the middle screen, its input width adjusted by one.
  const std::vector<CellEntries> cells{{"400", "1024"}, {"480", "1024"}, {"400", "1024"}};
  const SpliceCalcResult core = AutoCalculate({1, 3}, cells, 1, {1280, 1024});
  // Fatal, because the lines below dereference the values.
  ASSERT_TRUE(core.values);
  json calculated = json::array();
  // The verb takes the eight values as one list in the order of GeometryField, written as text
  // like the entries of the dialog.
  for (int field = 0; field < kGeometryFields; ++field)
    calculated.push_back(std::to_string(ValueOf(*core.values, static_cast<GeometryField>(field))));
  const json adjusted = {"1", "0", "0", "0", "0", "0", "0", "0"};
  // Taken after the Mode call, so the frame of that call is not counted with the Set's.
  const std::size_t before = Sent().size();
  const Reply set = Run(Verb::FastMosaicSet, {{"hold", hold},
                                              {"side", "input"},
                                              {"screen", 1},
                                              {"calculated", calculated},
                                              {"adjusted", adjusted}});
  ASSERT_EQ(set.status, 200) << set.Body().dump();
  const std::vector<DeviceFrame> sent = Sent();
  // Both lists hold eight values, but side "input" sends just the four fields of the input window.
  ASSERT_EQ(sent.size(), before + 4);
  ChannelGeometry expected = *core.values;
  // What goes out is calculated plus adjusted: the first adjusted entry, "1", widens the input by
  // one, and the zeros leave the other three fields as calculated.
  expected.input.width += 1;
  for (std::size_t k = 0; k < 4; ++k) {
    const GeometryField field = FieldsOf(WindowSide::Input)[k];
    EXPECT_EQ(sent[before + k],
              GeometrySetFrame(kDeviceId, {2, 2}, field, ValueOf(expected, field)))
        << k;
    EXPECT_EQ(set.detail["fields"][k]["code"], "ok");
  }
}

TEST_F(FastMosaicVerbsTest, ADeviceThatDoesNotAnswerIsToldWithTheDialogsTexts) {
  // The hold is taken while the device still answers; only then is it silenced.
  const std::string hold = Take();
  device.AnswerIdentity(std::nullopt);
  device.Silence();
  const Reply detect = Run(Verb::FastMosaicDetect, {{"hold", hold}});
  EXPECT_EQ(detect.status, 504);
  EXPECT_EQ(detect.detail.value("message_en", ""),
            "Unable to connect to the device, check the communication, click 'Detect' button");
  // Gets 504 as well and not a refusal of the hold, so a failed Detect does not end it.
  const Reply mode = Run(Verb::FastMosaicMode, {{"hold", hold}, {"mode", 1}});
  EXPECT_EQ(mode.status, 504);
  EXPECT_FALSE(mode.detail.value("message_zh", "").empty());
}

}  // namespace
}  // namespace tarvik
