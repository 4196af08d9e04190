/*
 * Pins how the simulator's command line is read: which field each option fills, the exact wording
 * of each refusal, and the help and version texts. The words go through ParseCommandLine, whose
 * result holds an action together with the options or an error message. Words are taken from left
 * to right, and the first bad word, --help or --version settles the action. A test therefore
 * checks the action before it relies on the options.
 */
#include "tools/tarvik-sim/sim_options.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tarvik::sim {
namespace {

// Takes a vector so that a test can write its words as a braced list. The words begin with the
// first option; no program name comes before them.
CommandLine Parse(std::vector<std::string_view> args) {
  return ParseCommandLine(args);
}

// These values are also promised in the help text, so a changed default has to be changed there
// too. Model 2 is Tarvik-B, and firmware 123 reads as V1.23 because the version is multiplied by
// 100.
TEST(SimOptions, DefaultsPlayAModelBAt1920x1080) {
  const CommandLine line = Parse({});
  ASSERT_EQ(line.action, CommandLine::Action::kServe);
  const SimOptions& o = line.options;
  EXPECT_EQ(o.device.id, 1);
  EXPECT_EQ(o.device.model, 2);
  EXPECT_EQ(o.device.resolution_code, 5);
  EXPECT_EQ(o.device.firmware, 123);
  for (const bool present : o.device.signal_present)
    EXPECT_TRUE(present);
  EXPECT_EQ(o.link_path, "");
  EXPECT_FALSE(o.faults.silent || o.faults.stray_byte || o.faults.bad_check || o.split);
  // 0 stands for never in the options that count replies. It cannot be typed, because those
  // options take numbers from 1 up, so it is free for this use.
  EXPECT_EQ(o.faults.busy_every, 0);
  EXPECT_EQ(o.faults.drop_every, 0);
  EXPECT_EQ(o.delay_ms, 0);
  // The gap and the lateness have values even while splitting and late replies are off; they apply
  // once --split or --late-every is given alone.
  EXPECT_EQ(o.split_gap_ms, 250);
  EXPECT_EQ(o.late_every, 0);
  EXPECT_EQ(o.late_by_ms, 1500);
  EXPECT_EQ(o.faults.twice_every, 0);
  EXPECT_EQ(o.hangup_after, 0);
}

// Many values sit at the edge of their range: 255 for the id, 4 for the model, 0 for the
// resolution code, 1 for --drop-every. This shows that the limits themselves are accepted.
TEST(SimOptions, EveryOptionReachesItsField) {
  const CommandLine line = Parse({"--id",
                                  "255",
                                  "--model",
                                  "4",
                                  "--resolution",
                                  "0",
                                  "--firmware",
                                  "255",
                                  "--link",
                                  "/tmp/tarvik",
                                  "--silent",
                                  "--delay",
                                  "0",
                                  "--split",
                                  "--stray-byte",
                                  "--bad-check",
                                  "--busy-every",
                                  "3",
                                  "--drop-every",
                                  "1",
                                  "--hangup-after",
                                  "7",
                                  "--late-every",
                                  "4",
                                  "--late-by",
                                  "0",
                                  "--twice-every",
                                  "2",
                                  "--no-signal",
                                  "VGA,SDI,V1"});
  // Stops here on a refusal and prints the parser's message, since the checks below would only
  // fail in a less telling way.
  ASSERT_EQ(line.action, CommandLine::Action::kServe) << line.error;
  const SimOptions& o = line.options;
  EXPECT_EQ(o.device.id, 255);
  EXPECT_EQ(o.device.model, 4);
  EXPECT_EQ(o.device.resolution_code, 0);
  EXPECT_EQ(o.device.firmware, 255);
  EXPECT_EQ(o.link_path, "/tmp/tarvik");
  EXPECT_TRUE(o.faults.silent && o.faults.stray_byte && o.faults.bad_check && o.split);
  EXPECT_EQ(o.faults.busy_every, 3);
  EXPECT_EQ(o.faults.drop_every, 1);
  EXPECT_EQ(o.hangup_after, 7);
  EXPECT_EQ(o.late_every, 4);
  EXPECT_EQ(o.late_by_ms, 0);
  EXPECT_EQ(o.faults.twice_every, 2);
  // Indexed by source code: V1 is 0, VGA 4 and SDI 7, and these are false. The order of the names
  // in the list does not matter. Index 3 belongs to no source and stays true.
  const std::array<bool, 8> expected_signals{false, true, true, true, false, true, true, false};
  EXPECT_EQ(o.device.signal_present, expected_signals);

  // The 0 given above is also the default, so this second value is what shows that --delay is
  // stored.
  EXPECT_EQ(Parse({"--delay", "2500"}).options.delay_ms, 2500);
  // A gap is only there between two pieces.
  const SimOptions gap = Parse({"--split-gap", "1200"}).options;
  EXPECT_TRUE(gap.split);
  EXPECT_EQ(gap.split_gap_ms, 1200);
}

// A number has to use up its whole word, so 1x is refused and not read as 1, and 99999999999 is
// refused for not fitting. A word after an option is its value even when it starts with a dash,
// hence the message about -1 in place of an unknown option. A trailing comma in the signal list
// leaves an empty last name, which is refused like a wrong one. In the last row --model is
// reported and --bogus is not, because reading ends at the first error.
TEST(SimOptions, BadWordsAreRejectedWithTheirReason) {
  const struct {
    std::vector<std::string_view> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"7"}, "unknown option '7'"},
      {{"--id", "0"}, "--id takes a whole number from 1 to 255, not '0'"},
      {{"--id", "256"}, "--id takes a whole number from 1 to 255, not '256'"},
      {{"--id", "1x"}, "--id takes a whole number from 1 to 255, not '1x'"},
      {{"--id", ""}, "--id takes a whole number from 1 to 255, not ''"},
      {{"--model", "0"}, "--model takes a whole number from 1 to 4, not '0'"},
      {{"--model", "5"}, "--model takes a whole number from 1 to 4, not '5'"},
      {{"--resolution", "-1"}, "--resolution takes a whole number from 0 to 255, not '-1'"},
      {{"--firmware", "256"}, "--firmware takes a whole number from 0 to 255, not '256'"},
      {{"--delay", "-1"}, "--delay takes a whole number from 0 up, not '-1'"},
      {{"--busy-every", "0"}, "--busy-every takes a whole number from 1 up, not '0'"},
      {{"--drop-every", "x"}, "--drop-every takes a whole number from 1 up, not 'x'"},
      {{"--hangup-after", "99999999999"},
       "--hangup-after takes a whole number from 1 up, not '99999999999'"},
      {{"--split", "--hangup-after"}, "--hangup-after needs a value"},
      {{"--split-gap", "-5"}, "--split-gap takes a whole number from 0 up, not '-5'"},
      {{"--late-every", "0"}, "--late-every takes a whole number from 1 up, not '0'"},
      {{"--late-by", "soon"}, "--late-by takes a whole number from 0 up, not 'soon'"},
      {{"--twice-every", "0"}, "--twice-every takes a whole number from 1 up, not '0'"},
      {{"--link"}, "--link needs a value"},
      {{"--no-signal", "VGA,XGA"},
       "--no-signal: 'XGA' is not a source (V1, V2, DP, VGA, DVI, HDMI, SDI)"},
      {{"--no-signal", "VGA,"},
       "--no-signal: '' is not a source (V1, V2, DP, VGA, DVI, HDMI, SDI)"},
      {{"--id", "3", "--model", "9", "--bogus"},
       "--model takes a whole number from 1 to 4, not '9'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    // The expected message is printed on failure to tell which row it was.
    EXPECT_EQ(line.action, CommandLine::Action::kReject) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(SimOptions, VersionEndsTheReadingAndNamesTheProjectsVersion) {
  EXPECT_EQ(Parse({"--version"}).action, CommandLine::Action::kShowVersion);
  // The words before --version are read as usual, while --bogus after it goes unnoticed.
  EXPECT_EQ(Parse({"--id", "4", "--version", "--bogus"}).action, CommandLine::Action::kShowVersion);
  EXPECT_EQ(Parse({"--version", "--help"}).action, CommandLine::Action::kShowVersion);
  EXPECT_EQ(Parse({"--help", "--version"}).action, CommandLine::Action::kShowHelp);
  // What is wrong before it is still said.
  EXPECT_EQ(Parse({"--bogus", "--version"}).action, CommandLine::Action::kReject);
  // TARVIK_VERSION has to be a string literal, as the compiler joins it with the literals on
  // either side.
  EXPECT_EQ(VersionText(), "tarvik-sim " TARVIK_VERSION "\n");
}

// Entries with a description fix the spacing and the default as well as the name; the bare ones
// ask only that the option is mentioned. A change to a default or to the column width has to be
// made here too.
TEST(SimOptions, HelpNamesEveryOptionWithItsDefault) {
  EXPECT_EQ(Parse({"--id", "4", "--help"}).action, CommandLine::Action::kShowHelp);
  const std::string help = HelpText();
  const char* lines[] = {
      "--id N             device id, 1 to 255 (default 1)",
      "--model N          model code, 1 Tarvik-A to 4 Tarvik-D (default 2)",
      "--resolution CODE  output resolution code, 0 to 255 (default 5, 1920x1080)",
      "--firmware N       firmware version x 100, 0 to 255 (default 123, V1.23)",
      "--no-signal LIST",
      "--link PATH",
      "--silent           never answer (default off)",
      "--delay MS         answer MS milliseconds late (default 0)",
      "--split",
      "--split-gap MS     split each reply with MS milliseconds between the pieces",
      "--late-every N     send every Nth reply late, by --late-by (default never)",
      "--late-by MS",
      "--twice-every N",
      "--stray-byte",
      "--bad-check",
      "--busy-every N",
      "--drop-every N",
      "--hangup-after N",
      "--help             show this text and exit",
      "--version          show the version and exit",
  };
  for (const char* line : lines)
    EXPECT_NE(help.find(line), std::string::npos) << line;
  // Columns are lined up with spaces, because the width of a tab depends on the terminal.
  EXPECT_EQ(help.find('\t'), std::string::npos);
}

}  // namespace
}  // namespace tarvik::sim
