/*
 * Turns the command-line words into a CommandLine and supplies the help and version texts. One
 * pass over the words matches each option and hands it to a helper, which takes any value from the
 * same cursor, checks it and writes it straight into the options. The first error message ends the
 * pass and turns the action into a rejection, so the options of a rejected line may be half filled
 * in.
 */
#include "tools/tarvik-sim/sim_options.h"

#include <charconv>
#include <climits>
#include <optional>

namespace tarvik::sim {
namespace {

// The position of a name is its SourceCode value and also its index into signal_present, so
// reordering the list would change which input an option clears. The empty name at position 3
// keeps VGA at 4, and SourceNamed never matches it.
constexpr std::string_view kSourceNames[] = {"V1", "V2", "DP", "", "VGA", "DVI", "HDMI", "SDI"};

// Succeeds only when the number fills the whole text: for "12x" from_chars stops at the x, short
// of the end, and the result is nullopt. A leading space or plus sign and a value too big for long
// long fail as well.
std::optional<long long> WholeNumber(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<SourceCode> SourceNamed(std::string_view name) {
  for (std::size_t code = 0; code < std::size(kSourceNames); ++code) {
    if (!name.empty() && name == kSourceNames[code]) return static_cast<SourceCode>(code);
  }
  return std::nullopt;
}

class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  CommandLine Parse() {
    while (next_ < args_.size() && result_.error.empty()) {
      const std::string_view word = args_[next_++];
      // Help and version take effect at once, so a bad option after --help goes unseen, while one
      // before it has already ended the loop.
      if (word == "--help" || word == "--version") {
        result_.action =
            word == "--help" ? CommandLine::Action::kShowHelp : CommandLine::Action::kShowVersion;
        return result_;
      }
      Option(word);
    }
    if (!result_.error.empty()) result_.action = CommandLine::Action::kReject;
    return result_;
  }

 private:
  void Option(std::string_view word) {
    SimOptions& o = result_.options;
    if (word == "--silent") {
      o.faults.silent = true;
    } else if (word == "--split") {
      o.split = true;
    } else if (word == "--stray-byte") {
      o.faults.stray_byte = true;
    } else if (word == "--bad-check") {
      o.faults.bad_check = true;
    } else if (word == "--link") {
      if (auto path = Value(word)) o.link_path = std::string(*path);
    } else if (word == "--no-signal") {
      if (auto list = Value(word)) NoSignal(word, *list);
    } else if (word == "--id") {
      Byte(word, 1, 255, o.device.id);
    } else if (word == "--model") {
      Byte(word, 1, 4, o.device.model);
    } else if (word == "--resolution") {
      Byte(word, 0, 255, o.device.resolution_code);
    } else if (word == "--firmware") {
      Byte(word, 0, 255, o.device.firmware);
    } else if (word == "--delay") {
      Number(word, 0, o.delay_ms);
    } else if (word == "--split-gap") {
      Number(word, 0, o.split_gap_ms);
      // Giving a gap is enough to turn splitting on, and the order of --split and --split-gap does
      // not matter.
      o.split = true;
    } else if (word == "--late-every") {
      // The minimum is 1 because a stored 0 means the fault is off, which is what leaving the
      // option out gives.
      Number(word, 1, o.late_every);
    } else if (word == "--late-by") {
      Number(word, 0, o.late_by_ms);
    } else if (word == "--twice-every") {
      Number(word, 1, o.faults.twice_every);
    } else if (word == "--busy-every") {
      Number(word, 1, o.faults.busy_every);
    } else if (word == "--drop-every") {
      Number(word, 1, o.faults.drop_every);
    } else if (word == "--hangup-after") {
      Number(word, 1, o.hangup_after);
    } else {
      // Words are compared whole, so "--id=5" ends up here too.
      result_.error = "unknown option '" + std::string(word) + "'";
    }
  }

  // Moves next_ past the value, so that Parse does not read it as an option. The word is taken as
  // it stands, even when it begins with dashes.
  std::optional<std::string_view> Value(std::string_view option) {
    if (next_ == args_.size()) {
      result_.error = std::string(option) + " needs a value";
      return std::nullopt;
    }
    return args_[next_++];
  }

  std::optional<long long> Ranged(std::string_view option, long long min, long long max) {
    const auto text = Value(option);
    if (!text) return std::nullopt;
    const auto value = WholeNumber(*text);
    // The value is still a long long here, so 3000000000 is refused by the range instead of
    // wrapping when it is narrowed to int.
    if (!value || *value < min || *value > max) {
      result_.error = std::string(option) + " takes a whole number from " + std::to_string(min) +
                      (max == INT_MAX ? " up" : " to " + std::to_string(max)) + ", not '" +
                      std::string(*text) + "'";
      return std::nullopt;
    }
    return value;
  }

  // Ranged has held the value to max, at most 255 in the calls above, so the cast loses nothing.
  // After an error the target keeps what it had.
  void Byte(std::string_view option, int min, int max, std::uint8_t& target) {
    if (auto value = Ranged(option, min, max)) target = static_cast<std::uint8_t>(*value);
  }

  void Number(std::string_view option, int min, int& target) {
    if (auto value = Ranged(option, min, INT_MAX)) target = static_cast<int>(*value);
  }

  void NoSignal(std::string_view option, std::string_view list) {
    auto& present = result_.options.device.signal_present;
    // Each round takes the text before the first comma: "V1,DP" clears V1 and leaves "DP", which
    // has no comma and ends the loop. An empty item, as after the comma in "V1,", is an error.
    // Repeated options add up, since nothing here sets an entry back to true.
    while (true) {
      const std::size_t comma = list.find(',');
      const std::string_view name = list.substr(0, comma);
      const auto source = SourceNamed(name);
      if (!source) {
        result_.error = std::string(option) + ": '" + std::string(name) +
                        "' is not a source (V1, V2, DP, VGA, DVI, HDMI, SDI)";
        return;
      }
      present[static_cast<std::size_t>(*source)] = false;
      if (comma == std::string_view::npos) return;
      list.remove_prefix(comma + 1);
    }
  }

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
  CommandLine result_;
};

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  return Parser(args).Parse();
}

// The ranges and defaults are written out by hand, so a change to Option or to the initial values
// in the options structs must be repeated here.
std::string HelpText() {
  return R"(Usage: tarvik-sim [options]

Plays a Tarvik processor on a pseudo-terminal. The first line of standard
output is the path of the terminal to open; the device answers there until
SIGINT or SIGTERM. SIGUSR1 switches silence on and off.

Device:
  --id N             device id, 1 to 255 (default 1)
  --model N          model code, 1 Tarvik-A to 4 Tarvik-D (default 2)
  --resolution CODE  output resolution code, 0 to 255 (default 5, 1920x1080)
  --firmware N       firmware version x 100, 0 to 255 (default 123, V1.23)
  --no-signal LIST   sources without a signal, comma-separated names out of
                     V1,V2,DP,VGA,DVI,HDMI,SDI (default none: all present)
  --link PATH        also make PATH a symbolic link to the terminal
                     (default none; removed at exit)

Faults:
  --silent           never answer (default off)
  --delay MS         answer MS milliseconds late (default 0)
  --split            send each reply as 5 bytes, then 8 bytes 250 ms later
                     (default off)
  --split-gap MS     split each reply with MS milliseconds between the pieces
                     (default 250 with --split)
  --late-every N     send every Nth reply late, by --late-by (default never)
  --late-by MS       how much later than the others a late reply comes
                     (default 1500)
  --twice-every N    send the reply to every Nth frame for this device twice
                     (default never)
  --stray-byte       send a 0x00 before every reply (default off)
  --bad-check        give every reply a wrong check byte (default off)
  --busy-every N     answer every Nth frame for this device as busy (default never)
  --drop-every N     leave every Nth frame for this device unanswered
                     (default never)
  --hangup-after N   hang up the line after N replies and exit (default never)

  --help             show this text and exit
  --version          show the version and exit
)";
}

std::string VersionText() {
  return std::string("tarvik-sim ") + TARVIK_VERSION + "\n";
}

}  // namespace tarvik::sim
