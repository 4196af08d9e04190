// Arbitrary bytes as Planinfo.ini on disk, loaded and opened by the four plan pages as the Program
// dialog opens them. Nothing may be lost without a word: the rewrite succeeds; the file read back
// holds what the pages list under a count equal to the records written; every line the pages
// could not list is in the side file; the sections of a count of 0 or less and the CONNECT keys
// are as they were; and opening again writes nothing.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/private_profile.h"
#include "schedule/plan_page.h"
#include "schedule/plan_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tarvik::PlanKind;
using tarvik::PlanRow;
using tarvik::fuzz::Require;

constexpr PlanKind kKinds[] = {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once};

// The rows without their names, in an order of their own: what the file holds whatever its order.
std::vector<PlanRow> Contents(std::vector<PlanRow> rows) {
  for (PlanRow& row : rows)
    row.erase(row.begin());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The CRs that end a last line are no part of what it says (one of them joins its line break
// when a line is added after it).
std::vector<std::string> LineTexts(const tarvik::ProfileDocument& document,
                                   std::string_view section) {
  std::vector<std::string> texts;
  for (const auto& line : document.LinesOf(section)) {
    std::string_view text = line.text;
    while (text.ends_with('\r'))
      text.remove_suffix(1);
    texts.emplace_back(text);
  }
  return texts;
}

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarvik::fuzz::FixedClock clock;
  const std::filesystem::path path = tarvik::fuzz::Folder() / "Planinfo.ini";
  const tarvik::PrivateProfile profile(path);
  tarvik::fuzz::WriteBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::filesystem::remove(profile.AsidePath());
  const tarvik::ProfileRead before = profile.Load();
  Require(static_cast<bool>(before.result));

  tarvik::PlanStore store(profile, clock);
  store.LoadCounts();
  Require(store.LoadPlans());
  std::vector<tarvik::PlanStore::KindPlans> loaded(store.kinds.begin(), store.kinds.end());
  tarvik::ProfileBatch batch;
  std::vector<tarvik::PlanPage> pages;
  int set_aside = 0;
  for (const PlanKind kind : kKinds) {
    pages.emplace_back(kind, store, profile);
    set_aside += pages.back().Open(batch);
  }
  // A record the file cannot carry once blocked this write, and every later one.
  Require(static_cast<bool>(profile.Apply(batch)));
  for (tarvik::PlanPage& page : pages)
    page.OpenSaved();

  const tarvik::ProfileRead after = profile.Load();
  Require(static_cast<bool>(after.result));
  const std::string line_break(after.document.LineBreak());
  std::string aside;
  int aside_lines = 0;
  tarvik::PlanStore reread(profile, clock);
  reread.LoadCounts();
  Require(reread.LoadPlans());
  for (const PlanKind kind : kKinds) {
    const auto index = static_cast<std::size_t>(kind);
    const std::string_view section = tarvik::plan_file::SectionOf(kind);
    if (loaded[index].count <= 0) {
      Require(pages[index].rows().empty());
      Require(LineTexts(after.document, section) == LineTexts(before.document, section));
      continue;
    }
    if (!loaded[index].set_aside.empty()) {
      aside += "[" + std::string(section) + "]" + line_break;
      for (const std::string& line : loaded[index].set_aside)
        aside += line + line_break;
      aside_lines += static_cast<int>(loaded[index].set_aside.size());
    }
    // Only the records the page lists, Time0 to Time(n - 1) in order, under a count of n; the
    // blank lines that part the section from the next one stay.
    const std::size_t rows = pages[index].rows().size();
    std::vector<tarvik::ProfileDocument::SectionLine> lines = after.document.LinesOf(section);
    std::erase_if(lines, [](const tarvik::ProfileDocument::SectionLine& line) {
      return line.text.find_first_not_of(" \t\r") == std::string_view::npos;
    });
    Require(lines.size() == rows);
    for (std::size_t n = 0; n < rows; ++n) {
      Require(lines[n].is_key && lines[n].in_first_section);
      // A line that already held its record keeps its key's spelling, "time0" as well.
      Require(SameName(lines[n].key, tarvik::plan_file::RecordKey(static_cast<int>(n))));
    }
    Require(reread.Count(kind) == static_cast<std::int32_t>(rows));
    Require(store.Count(kind) == static_cast<std::int32_t>(rows));
    Require(reread.Plans(kind).size() == rows);
    Require(reread.kinds[index].set_aside.empty());
  }
  Require(set_aside == aside_lines);
  Require(tarvik::fuzz::ReadBytes(profile.AsidePath()) == aside);
  for (const char* key : {"ConnectFlag", "StartTimerFlag", "DeviceID"})
    Require(after.document.Get("CONNECT", key) == before.document.Get("CONNECT", key));

  // The file read back lists the same plans, and opening again writes nothing.
  const std::string written = tarvik::fuzz::ReadBytes(path);
  tarvik::ProfileBatch again;
  for (const PlanKind kind : kKinds) {
    tarvik::PlanPage page(kind, reread, profile);
    Require(page.Open(again) == 0);
    Require(Contents(page.rows()) == Contents(pages[static_cast<std::size_t>(kind)].rows()));
  }
  Require(static_cast<bool>(profile.Apply(again)));
  Require(tarvik::fuzz::ReadBytes(path) == written);
  return 0;
}
