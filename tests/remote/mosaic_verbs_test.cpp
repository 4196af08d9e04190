/*
 * Drives the mosaic verbs through MosaicVerbs over a scripted serial line and checks two things
 * side by side: the reply a client gets and the frames that reached the port. Calls are built from
 * a verb, JSON fields and a client address; the device behind the port echoes unless a test gives
 * it other answers or silences it. The windows known for a channel and mode carry over from one
 * call to the next, so the order of calls inside a test matters. Holds on the line run on a clock
 * of their own, which the lease test moves by hand.
 */
#include "programs/mosaic_verbs.h"

#include <gtest/gtest.h>

#include <string>

#include "link/commands.h"
#include "mosaic/geometry_commands.h"
#include "mosaic/geometry_settings.h"
#include "remote/remote_state.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using nlohmann::json;
using remote::Reply;
using remote::Verb;
using testing::Bytes;

constexpr const char* kTablet = "192.168.1.40";

// Over a connected Tarvik-B at 1280 x 1024 on a scripted line that echoes every command.
class MosaicVerbsTest : public ::testing::Test, public remote::testing::RemoteFixture {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests may take the link as
  // up. Connecting writes no geometry frame; the test that ends on a total count of 0 relies on
  // that.
  void SetUp() override { ASSERT_TRUE(Connect()); }

  // Calls the verbs directly, with no server between, so a test chooses the client address freely
  // and gets the reply as the return value.
  Reply RunFrom(const char* client, Verb verb, const json& fields) {
    remote::Call call;
    call.verb = verb;
    call.fields = fields;
    call.client = client;
    return verbs.Run(call);
  }
  // json::parse throws on malformed text, so bodies must be well-formed JSON. What the tables try
  // is wrong content, not wrong syntax.
  Reply Run(Verb verb, const std::string& body) {
    return RunFrom(kTablet, verb, json::parse(body));
  }
  // The value is taken as JSON because the verb accepts both text and numbers: "1000" and 313 both
  // pass through here.
  Reply Set(int channel, int mode, const char* field, const json& value) {
    return RunFrom(kTablet, Verb::MosaicSet,
                   {{"channel", channel}, {"mode", mode}, {"field", field}, {"value", value}});
  }

  // Byte 2 of a frame is its command code. The set codes form a closed range, while the read codes
  // are those above kReadInputWindowBase, the base itself not counted. A geometry command given a
  // code outside both ranges would go unnoticed by the counts below.
  static bool IsGeometry(const DeviceFrame& frame) {
    const int code = frame[2];
    return (code >= command::kSetInputHStart && code <= command::kSetOutputHeight) ||
           code > command::kReadInputWindowBase;
  }
  // The geometry requests written: sets and window reads.
  int GeometryWritten() const {
    int count = 0;
    for (const auto& written : port.Writes())
      count += IsGeometry(written.frame);
    return count;
  }
  // Goes through the whole write log and keeps the latest match, so frames of other kinds written
  // afterwards do not hide it. With no match the value-initialised frame comes back.
  DeviceFrame LastGeometryWritten() const {
    DeviceFrame last{};
    for (const auto& written : port.Writes()) {
      if (IsGeometry(written.frame)) last = written.frame;
    }
    return last;
  }

  ::tarvik::testing::TempFolder folder{"tarvik-mosaic-verbs"};
  // The members are built in this order: the profile's path needs the folder, and the verbs need
  // the session, the profile and the clock. They are destroyed in reverse, so the verbs go first.
  PrivateProfile profile{folder.path() / "Planinfo.ini"};
  ::tarvik::testing::VirtualClock lease_time;
  MosaicVerbs verbs{session, profile, lease_time};
};

// One row of the refusal table: the call, then the HTTP-like status and code its reply must carry.
// Status 400 marks fields of the wrong shape or name, 422 a well-formed value that the geometry
// rules turn down.
struct BadCase {
  Verb verb;
  const char* body;
  int status;
  const char* code;
  const char* info = "";  // the information line's English text; "": not looked at
};

// The rows run in order over one link, so what a successful row leaves behind is there for the
// rows after it. Just one row succeeds, the blank vertical start, and it changes nothing that a
// later row depends on.
TEST_F(MosaicVerbsTest, EveryVerbRefusesWhatTheDialogRefusesAndSendsNothing) {
  // The width rows sit at the edges: 127 is refused as too small, and 1313 is one more than 1280 +
  // 32 = 1312, the most the input's width and start may reach together.
  const BadCase cases[] = {
      {Verb::MosaicRead, "{}", 400, "bad-value"},
      {Verb::MosaicRead, R"({"channel":3})", 400, "bad-value"},
      {Verb::MosaicRead, R"({"channel":0,"mode":0})", 400, "bad-value"},
      {Verb::MosaicRead, R"({"channel":13,"mode":0})", 400, "bad-value"},
      {Verb::MosaicRead, R"({"channel":"3","mode":0})", 400, "bad-value"},
      {Verb::MosaicRead, R"({"channel":3,"mode":3})", 400, "bad-value"},
      {Verb::MosaicRead, R"({"channel":3,"mode":1.5})", 400, "bad-value"},
      {Verb::MosaicRead, R"({"channel":3,"mode":1,"side":"input"})", 400, "unknown-field"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"value":"1000"})", 400, "bad-value"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-depth","value":"1"})", 400,
       "bad-value"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-width"})", 400, "bad-value"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-width","value":true})", 400,
       "bad-value"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-width","value":1000.5})", 400,
       "bad-value"},
      // The dialog's own refusals, with its message boxes' texts.
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-width","value":""})", 422,
       "value-invalid", "Value is invalid"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-width","value":"127"})", 422,
       "out-of-range", "Value out  of range"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-width","value":1313})", 422,
       "out-of-range", "Value out  of range"},
      // Beside the width not yet read (1024): 289 + 1024 > 1280 + 32.
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-hstart","value":"289"})", 422,
       "out-of-range"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"output-hstart","value":"-33"})", 422,
       "out-of-range"},
      {Verb::MosaicSet, R"({"channel":3,"mode":1,"field":"input-vstart","value":" "})", 200, "ok"},
      {Verb::MosaicSave, R"({"channel":3,"mode":1,"input":[1,2,3,4]})", 400, "bad-value"},
      {Verb::MosaicSave, R"({"channel":3,"mode":1,"input":[1,2,3],"output":[1,2,3,4]})", 400,
       "bad-value"},
      {Verb::MosaicSave, R"({"channel":3,"mode":1,"input":[1,2,3,null],"output":[1,2,3,4]})", 400,
       "bad-value"},
      {Verb::MosaicFile, R"({"channel":3,"mode":1,"accept_resolution":"yes"})", 400, "bad-value"},
      {Verb::MosaicFile, R"({"channel":3,"mode":1,"field":"input-width"})", 400, "unknown-field"},
  };
  for (const BadCase& c : cases) {
    // Counted afresh for each row, so the difference further down belongs to this call alone,
    // whatever earlier rows have sent.
    const int before = GeometryWritten();
    const Reply reply = Run(c.verb, c.body);
    const std::string what = std::string(remote::VerbName(c.verb)) + " " + c.body;
    EXPECT_EQ(reply.status, c.status) << what << ": " << reply.Body().dump();
    EXPECT_EQ(reply.code, c.code) << what;
    if (*c.info != '\0') {
      // value() with a default turns a missing info_en into an empty string, so the row fails with
      // its label instead of ending the test by an exception.
      EXPECT_EQ(reply.detail.value("info_en", ""), c.info) << what;
    }
    // Only the one valid value (a blank start is 0) went out.
    EXPECT_EQ(GeometryWritten() - before, c.status == 200 ? 1 : 0) << what;
  }
  // The save rows were refused before anything was written, and the file rows did not create the
  // profile either.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Planinfo.ini"));
}

TEST_F(MosaicVerbsTest, ASetSendsItsOneFrameAndTheSumRulesCountTheValuesOfThatChannel) {
  const Reply set = Set(3, 1, "input-width", "1000");
  ASSERT_EQ(set.status, 200) << set.Body().dump();
  // The value went in as text and comes back as a number, in the window that the reply describes.
  EXPECT_EQ(set.detail["input"]["width"], 1000);
  EXPECT_EQ(LastGeometryWritten(),
            GeometrySetFrame(kDeviceId, {3, 1}, GeometryField::InputWidth, 1000));

  // 313 + 1000 passes 1280 + 32 on Out3 Mode1; Out4 and Out3 Mode0 still count 1024.
  EXPECT_EQ(Set(3, 1, "input-hstart", 313).code, "out-of-range");
  // 312 + 1000 = 1312 is exactly the limit and is taken, so the rule refuses only sums above it.
  EXPECT_EQ(Set(3, 1, "input-hstart", 312).status, 200);
  // The same start beside the default width gives 312 + 1024 = 1336, above 1312. The width set
  // before belongs to one pair of channel and mode, so neither another channel nor another mode of
  // Out3 may borrow it.
  EXPECT_EQ(Set(4, 1, "input-hstart", 312).code, "out-of-range");
  EXPECT_EQ(Set(3, 0, "input-hstart", 312).code, "out-of-range");
}

TEST_F(MosaicVerbsTest, AReadKeepsBothWindowsOnlyWhenBothWereRead) {
  // An echo is a read reply of the values sent: all 0, the output's starts less their offsets.
  const Reply read = Run(Verb::MosaicRead, R"({"channel":5,"mode":2})");
  ASSERT_EQ(read.status, 200) << read.Body().dump();
  EXPECT_EQ(read.detail["input"],
            json({{"width", 0}, {"height", 0}, {"hstart", 0}, {"vstart", 0}}));
  EXPECT_EQ(read.detail["output"]["hstart"], -32);
  EXPECT_EQ(read.detail["info_en"], "Set Successfully");
  EXPECT_EQ(read.detail["corner"], "(1280,1024)");
  // The limits follow the order input width, input height, output width, output height, so index 2
  // is the output's width sum. Its margin is 64, where the input's is 32.
  EXPECT_EQ(read.detail["sum_limits"][2], "<=1280+64");
  // The input window is asked for first and the output window second, so the last geometry frame
  // is the output's request.
  EXPECT_EQ(LastGeometryWritten(), WindowReadFrame(kDeviceId, WindowSide::Output, {5, 2}));
  // Beside the width read (0), a start of 1312 keeps the sum.
  EXPECT_EQ(Set(5, 2, "input-hstart", 1312).status, 200);

  // The input window answered, the output one echoed for another command: nothing kept.
  DeviceFrame input_reply = WindowReadFrame(kDeviceId, WindowSide::Input, {6, 2});
  input_reply[8] = 0x20;  // width 32
  // The edit above changed a byte the check covers, so the check has to be worked out again for
  // the frame to count as a proper reply.
  input_reply = WithCheck(input_reply);
  // The device now gives this one frame to whatever it is asked. It fits the input read, but for
  // the output read that follows it carries the wrong command, hence 502 and the side "output".
  device.AnswerCommands(Bytes(input_reply.begin(), input_reply.end()));
  const Reply half = Run(Verb::MosaicRead, R"({"channel":6,"mode":2})");
  EXPECT_EQ(half.status, 502);
  EXPECT_EQ(half.detail["side"], "output");
  EXPECT_EQ(half.detail["info_en"], "Setup failed");
  EXPECT_EQ(Set(6, 2, "input-hstart", 1312).code, "out-of-range");

  // With no answer at all the read gives up on its first request, so the side named is the input
  // and the status is 504 rather than the 502 of a wrong answer.
  device.Silence();
  const Reply silent = Run(Verb::MosaicRead, R"({"channel":6,"mode":2})");
  EXPECT_EQ(silent.status, 504);
  EXPECT_EQ(silent.detail["side"], "input");
}

TEST_F(MosaicVerbsTest, ReadAndSetAreRefusedWhileAnotherHoldsTheLineOrNoLinkIsUp) {
  {
    // The lease lives as long as this block. It has to end before the disconnect below, so that
    // the last refusal comes from the missing link and not from a held line.
    const LineLease dialog = session.TakeLine(LineHolder::Program);
    for (const auto& [verb, body] :
         {std::pair{Verb::MosaicRead, R"({"channel":1,"mode":0})"},
          std::pair{Verb::MosaicSet,
                    R"({"channel":1,"mode":0,"field":"input-width","value":500})"}}) {
      const Reply reply = Run(verb, body);
      EXPECT_EQ(reply.status, 409) << body;
      EXPECT_EQ(reply.detail["held_by"], "program") << body;
    }
  }
  session.Disconnect();
  EXPECT_EQ(Run(Verb::MosaicRead, R"({"channel":1,"mode":0})").code, "link-down");
  EXPECT_EQ(GeometryWritten(), 0);
}

TEST_F(MosaicVerbsTest, ABrowsersMosaicSetupHoldsTheLineAndRefusesEveryoneElse) {
  // Asking without a token takes a new hold, and the reply carries the token. Sending that token
  // to the same verb renews the hold instead, as the lease test does.
  const Reply taken = RunFrom(kTablet, Verb::MosaicHold, json::object());
  ASSERT_EQ(taken.status, 200) << taken.Body().dump();
  const std::string hold = taken.detail["hold"];
  EXPECT_EQ(taken.detail["lease_ms"], BrowserHold::kLeaseMs);
  EXPECT_EQ(session.LineHolderNow(), LineHolder::MosaicSetup);
  const json state = remote::StateJson(control.CurrentState());
  EXPECT_EQ(state["line_held_at"], kTablet);
  EXPECT_EQ(state["line_holder_en"], "Mosaic Setup (browser, 192.168.1.40)");
  EXPECT_EQ(state["line_holder_zh"], "拼接设置（浏览器，192.168.1.40）");

  // The holder's verbs go through its hold.
  const json on_hold = {{"channel", 3}, {"mode", 1}, {"hold", hold}};
  const Reply read = RunFrom(kTablet, Verb::MosaicRead, on_hold);
  EXPECT_EQ(read.status, 200) << read.Body().dump();
  EXPECT_EQ(LastGeometryWritten(), WindowReadFrame(kDeviceId, WindowSide::Output, {3, 1}));
  json set = on_hold;
  set.update({{"field", "input-width"}, {"value", 640}});
  EXPECT_EQ(RunFrom(kTablet, Verb::MosaicSet, set).status, 200);
  EXPECT_EQ(LastGeometryWritten(),
            GeometrySetFrame(kDeviceId, {3, 1}, GeometryField::InputWidth, 640));
  json save = on_hold;
  save.update({{"input", {640, 512, 0, 0}}, {"output", {640, 512, 0, 0}}});
  EXPECT_EQ(RunFrom(kTablet, Verb::MosaicSave, save).status, 200);
  EXPECT_EQ(RunFrom(kTablet, Verb::MosaicSwitch, {{"hold", hold}, {"mode", 2}}).status, 200);
  // The mode switch is not a geometry command, so LastGeometryWritten would pass over it; the last
  // write of the whole log is looked at instead.
  EXPECT_EQ(port.Writes().back().frame[2], SetMosaicModeByte(2));
  // Taken after the holder's last command: the refused calls below must leave the log at this
  // length.
  const std::size_t written = port.Writes().size();

  // A second browser, the first's verbs without its hold or with a stale one, a panel press and
  // Fast Mosaic: each refused naming the holder, nothing sent.
  json stale = set;
  stale["hold"] = hold + "x";
  json unnamed = save;
  unnamed.erase("hold");
  // The braced list makes all six calls before the loop body runs once, so a failed check on one
  // reply does not stop the others from being tried.
  for (const Reply& refused :
       {RunFrom("192.168.1.41", Verb::MosaicHold, json::object()),
        RunFrom("192.168.1.41", Verb::MosaicRead, {{"channel", 3}, {"mode", 1}}),
        RunFrom("192.168.1.41", Verb::MosaicSet, stale),
        RunFrom("192.168.1.41", Verb::MosaicSave, unnamed),
        RunFrom("192.168.1.41", Verb::MosaicSwitch, {{"hold", hold + "x"}, {"mode", 1}}),
        *RunCall(remote::testing::SourceCall(SourceCode::HDMI))}) {
    EXPECT_EQ(refused.status, 409) << refused.Body().dump();
    EXPECT_EQ(refused.code, "line-held");
    EXPECT_EQ(refused.detail.value("held_by", ""), "mosaic-setup");
    EXPECT_EQ(refused.detail.value("holder_en", ""), "Mosaic Setup (browser, 192.168.1.40)");
    EXPECT_EQ(refused.detail.value("message_zh", ""), "串口被拼接设置（浏览器，192.168.1.40）占用");
  }
  EXPECT_EQ(port.Writes().size(), written);

  EXPECT_EQ(RunFrom(kTablet, Verb::MosaicRelease, {{"hold", hold}}).status, 200);
  EXPECT_FALSE(session.LineHolderNow());
  // The line is free by now, so the old token is answered with hold-ended rather than line-held: a
  // client can tell a lost hold from a busy line.
  EXPECT_EQ(RunFrom(kTablet, Verb::MosaicRead, on_hold).code, "hold-ended");
  // The workers were only kept off: the panel and the verbs without a hold go on at once.
  EXPECT_EQ(RunCall(remote::testing::SourceCall(SourceCode::HDMI))->status, 200);
  EXPECT_EQ(RunFrom("192.168.1.41", Verb::MosaicSave, unnamed).status, 200);
}

// Three stretches of one millisecond less than the lease follow one another. Together they are far
// longer than a single lease, so the hold survives only if the renewal and the read each restart
// the count.
TEST_F(MosaicVerbsTest, AMosaicSetupHoldNotRenewedEndsOnTheLease) {
  const std::string hold = RunFrom(kTablet, Verb::MosaicHold, json::object()).detail["hold"];
  // Renewals and exchanges each start the lease again.
  lease_time.Advance(BrowserHold::kLeaseMs - 1);
  verbs.ReleaseExpired();
  ASSERT_EQ(RunFrom(kTablet, Verb::MosaicHold, {{"hold", hold}}).status, 200);
  lease_time.Advance(BrowserHold::kLeaseMs - 1);
  verbs.ReleaseExpired();
  ASSERT_EQ(
      RunFrom(kTablet, Verb::MosaicRead, {{"channel", 1}, {"mode", 0}, {"hold", hold}}).status,
      200);
  lease_time.Advance(BrowserHold::kLeaseMs - 1);
  verbs.ReleaseExpired();
  ASSERT_EQ(session.LineHolderNow(), LineHolder::MosaicSetup);
  // This brings the time since the read to exactly kLeaseMs. The lease ends on reaching that age,
  // not one millisecond after.
  lease_time.Advance(1);
  verbs.ReleaseExpired();
  EXPECT_FALSE(session.LineHolderNow());
  // An ended token cannot be renewed. The browser has to ask again without one, and by then
  // another may have taken the line.
  EXPECT_EQ(RunFrom(kTablet, Verb::MosaicHold, {{"hold", hold}}).code, "hold-ended");
  // The next browser takes it.
  EXPECT_EQ(RunFrom("192.168.1.41", Verb::MosaicHold, json::object()).status, 200);
  EXPECT_EQ(session.HolderPlace(), "192.168.1.41");
}

TEST_F(MosaicVerbsTest, SaveWritesTheFileTheDialogsSaveWritesAndTheFileGivesItBack) {
  // Texts are read by their leading number: "512px" counts as 512, "x" as 0 and " -8" as -8. Plain
  // numbers may stand beside them in the same window.
  const Reply saved = Run(
      Verb::MosaicSave,
      R"({"channel":7,"mode":2,"input":["640","512px",0,"x"],"output":[1280,"1024",-32," -8"]})");
  ASSERT_EQ(saved.status, 200) << saved.Body().dump();
  const PrivateProfile dialogs{folder.path() / "dialog.ini"};
  // SaveChannel takes the mode before the channel, so 2, 7 here is the channel 7, mode 2 of the
  // call above. The windows hold the numbers that the texts must come down to.
  ASSERT_TRUE(SaveChannel(dialogs, 2, 7, session.presenter().Summary().resolution_index,
                          {{640, 512, 0, 0}, {1280, 1024, -32, -8}}));
  // Comparing bytes rather than values also covers the order of the keys, the spelling and the
  // line ends.
  EXPECT_EQ(::tarvik::testing::ReadFileBytes(profile.path()),
            ::tarvik::testing::ReadFileBytes(dialogs.path()));

  const Reply loaded = Run(Verb::MosaicFile, R"({"channel":7,"mode":2})");
  ASSERT_EQ(loaded.status, 200) << loaded.Body().dump();
  EXPECT_EQ(loaded.detail["output_texts"], json({"1280", "1024", "-32", "-8"}));
  // The file's windows are the channel's now: 640 + 672 keeps the input's sum, 673 not.
  EXPECT_EQ(Set(7, 2, "input-hstart", 673).code, "out-of-range");
  EXPECT_EQ(Set(7, 2, "input-hstart", 672).status, 200);

  // Saved at another resolution: the dialog's question first, then the load once accepted.
  ASSERT_TRUE(profile.Apply(ProfileBatch().Write("OUTFORMAT", "OutFormat", "3")));
  // The stored resolution index is now 3, shown as 1920X1080, while the link runs at 1280 x 1024.
  // The verb answers with a question and status 409, and the client repeats the call with
  // accept_resolution to go on.
  const Reply asked = Run(Verb::MosaicFile, R"({"channel":7,"mode":2})");
  EXPECT_EQ(asked.status, 409);
  EXPECT_EQ(asked.code, "resolution-differs");
  // The colon in the searched text is the full-width one, so an ASCII colon would not match.
  EXPECT_NE(asked.detail.value("question_en", "").find("Saved resolution：1920X1080"),
            std::string::npos)
      << asked.Body().dump();
  EXPECT_EQ(Run(Verb::MosaicFile, R"({"channel":7,"mode":2,"accept_resolution":true})").status,
            200);
}

}  // namespace
}  // namespace tarvik
