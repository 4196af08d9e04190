// Arbitrary bytes as a settings file: parsing must give back the same bytes, a key written and
// another deleted must read back so after the file is written and parsed again, and a section
// rewritten in one pass must read as deleting it and writing each key reads, leave every other
// line as it was, and be left as it is when rewritten again.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/private_profile.h"

namespace {

// Cuts only spaces and tabs and returns a view into the caller's text, so that text must outlive
// the result. " a b\t" gives "a b". All-blank text has to return early, because substr throws on
// npos.
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Folds only ASCII letters, whatever the locale; other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

// The document's text without the section, and with no line breaks: the line breaks of the
// lines around it may have been added.
std::string DeletedSection(tarvik::ProfileDocument document, std::string_view section) {
  Require(document.DeleteSection(section));
  return document.Serialize();
}

std::string WithoutBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(16);
  const std::string key = input.ConsumeRandomLengthString(16);
  const std::string value = input.ConsumeRandomLengthString(32);
  const std::string other_key = input.ConsumeRandomLengthString(16);
  const std::string text = input.ConsumeRemainingBytesAsString();

  tarvik::ProfileDocument document = tarvik::ProfileDocument::Parse(text);
  Require(document.Serialize() == text);

  tarvik::ProfileDocument replaced = document;
  tarvik::ProfileDocument rewritten = document;
  const std::pair<std::string, std::string> entries[] = {
      {key, value}, {other_key, value}, {key, other_key}};
  if (replaced.ReplaceSection(section, entries)) {
    Require(rewritten.DeleteSection(section));
    for (const auto& [entry_key, entry_value] : entries)
      Require(rewritten.Set(section, entry_key, entry_value));
    const std::string once = replaced.Serialize();
    if (DeletedSection(document, section) == text) {
      // Without a header to keep its place, the section comes at the end as Set makes it.
      Require(once == rewritten.Serialize());
    }
    // It reads as deleting the section and writing each key reads, where it stands or not.
    const tarvik::ProfileDocument reread = tarvik::ProfileDocument::Parse(once);
    Require(reread.Serialize() == once);
    Require(reread.KeysOf(section).size() == rewritten.KeysOf(section).size());
    for (const auto& [entry_key, entry_value] : entries)
      Require(reread.Get(section, entry_key) == rewritten.Get(section, entry_key));
    Require(WithoutBreaks(DeletedSection(reread, section)) ==
            WithoutBreaks(DeletedSection(document, section)));
    // A section that already holds its entries is left as it is.
    Require(replaced.ReplaceSection(section, entries));
    Require(replaced.Serialize() == once);
  } else {
    Require(replaced.Serialize() == text);
  }
  for (const char* name : {"CONNECT", "DAYTIME", "MODE0"}) {
    Require(document.ReadString(name, "Time0", "00", 5).size() <= 5);
    (void)document.Get(name, key);
  }
  (void)document.Get(section, key);

  if (!document.Set(section, key, value)) {
    Require(document.Serialize() == text);
    return 0;
  }
  const bool deleted = document.DeleteKey(section, other_key);
  const tarvik::ProfileDocument reread = tarvik::ProfileDocument::Parse(document.Serialize());
  Require(reread.Serialize() == document.Serialize());
  if (deleted) {
    Require(!reread.Get(section, other_key).has_value());
    if (SameName(key, other_key)) return 0;
  }
  Require(reread.Get(section, key) == TrimBlanks(value));

  Require(document.DeleteSection(section));
  Require(!tarvik::ProfileDocument::Parse(document.Serialize()).Get(section, key).has_value());
  return 0;
}
