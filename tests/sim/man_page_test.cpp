// The man pages against the --help texts: an operator reads one or the other, and an option added
// to a program's --help and forgotten in its page (or the other way round) is found here.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "tools/tarvik-sim/sim_options.h"

namespace {

// Option name -> the name of its value ("MS", "FILE"), empty when it takes none.
using Options = std::map<std::string, std::string>;

std::string ReadFile(const char* path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool IsValueName(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// The option names at the start of `words` and the value name after them.
void TakeOptions(std::istringstream words, Options& options) {
  std::vector<std::string> names;
  std::string value;
  for (std::string word; words >> word;) {
    if (word.starts_with('-')) {
      if (word.ends_with(',')) word.pop_back();
      names.push_back(word);
      continue;
    }
    if (IsValueName(word)) value = word;
    break;
  }
  for (const std::string& name : names)
    options[name] = value;
}

// A --help text lists an option on a line of its own, indented by two spaces:
// "  --delay MS         answer ..." or "  -h, --help       print ...".
Options HelpOptions(const std::string& help) {
  Options options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  -")) TakeOptions(std::istringstream(line), options);
  }
  return options;
}

// A man page lists an option as the tag of a .TP paragraph: `.BI \-\-delay " MS"`,
// `.BR \-h ", " \-\-help`, `.B \-\-`.
Options ManPageOptions(const std::string& page) {
  Options options;
  std::istringstream lines(page);
  bool tag_next = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".TP") {
      tag_next = true;
      continue;
    }
    if (!tag_next) continue;
    tag_next = false;
    const std::size_t macro_end = line.find(' ');
    if (!line.starts_with('.') || macro_end == std::string::npos) continue;
    std::string words;
    for (std::size_t i = macro_end + 1; i < line.size(); ++i) {
      if (line.compare(i, 2, "\\-") == 0) {
        words += '-';
        ++i;
      } else if (line[i] == '"' || line[i] == ',') {
        words += ' ';
      } else {
        words += line[i];
      }
    }
    TakeOptions(std::istringstream(words), options);
  }
  return options;
}

void ExpectSameOptions(const Options& help, const Options& page) {
  for (const auto& [name, value] : help) {
    const auto listed = page.find(name);
    if (listed == page.end()) {
      ADD_FAILURE() << name << " is in --help but not in the man page";
      continue;
    }
    EXPECT_EQ(listed->second, value) << "the value of " << name;
  }
  for (const auto& [name, value] : page)
    EXPECT_TRUE(help.contains(name)) << name << " is in the man page but not in --help";
}

TEST(ManPage, ReadsTheOptionsOfBothForms) {
  const Options help = HelpOptions(
      "Usage: x\n"
      "  --delay MS         answer MS milliseconds\n"
      "                     --late-by is named in a text, not listed\n"
      "  -h, --help       print this help\n"
      "  --               end of the options\n"
      "  --split            send each reply in two\n");
  const Options expected{
      {"--delay", "MS"}, {"-h", ""}, {"--help", ""}, {"--", ""}, {"--split", ""}};
  EXPECT_EQ(help, expected);
  const Options page = ManPageOptions(
      ".SH OPTIONS\n"
      ".TP\n"
      ".BI \\-\\-delay \" MS\"\n"
      "Answer\n"
      ".B \\-\\-late\\-by\n"
      ".TP\n"
      ".BR \\-h \", \" \\-\\-help\n"
      ".TP\n"
      ".B \\-\\-\n"
      ".TP\n"
      ".B \\-\\-split\n"
      ".TP\n"
      ".I PORT\n");
  EXPECT_EQ(page, expected);
}

TEST(ManPage, OfTheSimulatorListsWhatItsHelpLists) {
  const Options help = HelpOptions(tarvik::sim::HelpText());
  EXPECT_GE(help.size(), 20u);
  ExpectSameOptions(help, ManPageOptions(ReadFile(TARVIK_SIM_MAN_PAGE)));
  // And --help lists only what the simulator takes.
  for (const auto& [name, value] : help) {
    std::vector<std::string_view> args{name};
    if (!value.empty()) args.push_back("1");
    const auto line = tarvik::sim::ParseCommandLine(args);
    EXPECT_FALSE(line.error.starts_with("unknown option")) << name;
  }
}

TEST(ManPage, OfTheControlPanelListsWhatItsHelpLists) {
  const tarvik::SettingsFileChoice settings{"/tmp/Planinfo.ini",
                                            tarvik::SettingsFileSource::kGiven};
  const Options help = HelpOptions(tarvik::HelpText(settings, ""));
  EXPECT_GE(help.size(), 6u);
  ExpectSameOptions(help, ManPageOptions(ReadFile(TARVIK_CONTROL_MAN_PAGE)));
  for (const auto& [name, value] : help) {
    std::vector<std::string_view> args{name};
    if (!value.empty()) args.push_back("x");
    const auto line = tarvik::ParseCommandLine(args);
    EXPECT_FALSE(line.error.starts_with("unknown option")) << name;
  }
}

}  // namespace
