#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

// The settings file in the current directory: the program keeps using it where there is one.
inline constexpr std::string_view kSettingsFilePath = "./Planinfo.ini";

// An INI file in the Windows private-profile format, held as its lines so that
// everything a change does not touch is written back byte for byte.
//
// Section and key names match case-insensitively (ASCII) and are trimmed of
// spaces and tabs, as are values. The first matching section and, within it,
// the first matching key win. Lines beginning with ';' are comments.
//
// A change is refused (returns false, document unchanged) when a name or value
// would break the line structure: CR, LF or NUL anywhere; an empty section or
// one containing ']'; an empty key, one containing '=' or beginning with ';'
// or '[' (it would read back as a comment or a section).
class ProfileDocument {
 public:
  ProfileDocument() = default;
  static ProfileDocument Parse(std::string_view text);

  std::string Serialize() const;

  // The trimmed value, or nothing when the key is absent.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // The value or `default_value`, cut to at most `max_chars` bytes as the
  // Windows call cuts to its buffer (a Windows buffer of n holds n - 1).
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value, std::size_t max_chars) const;
  // The key names of the first matching section, trimmed, in file order; empty when absent.
  std::vector<std::string> KeysOf(std::string_view section) const;

  // Rewrites the key's line in place (keeping the key's spelling), or adds it
  // after the last key of its section, or adds the section at the end.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of the key in its section; absent is success.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines; absent is success.
  bool DeleteSection(std::string_view section);
  // The same as DeleteSection, then Set of each entry in order, in one pass: a section of many
  // keys is rewritten without a search for each key.
  bool ReplaceSection(std::string_view section,
                      std::span<const std::pair<std::string, std::string>> entries);

 private:
  enum class LineKind { kOther, kSection, kKey };
  struct Line {
    std::string text;    // without its line break
    std::string ending;  // "\r\n", "\n", or empty on a last line without one
    LineKind kind = LineKind::kOther;
    std::string name;   // section or key name, trimmed
    std::string value;  // key lines: the trimmed value
  };
  static Line MakeLine(std::string text, std::string ending, bool first_line);

  std::optional<std::size_t> FindSection(std::string_view section) const;
  std::size_t SectionEnd(std::size_t header) const;
  std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;
  std::string_view LineBreak() const;
  void EnsureLineBreak(std::size_t index);
  void EraseLines(std::size_t first, std::size_t last);

  std::vector<Line> lines_;
};

// Changes to apply together, in order, as one replacement of the file.
class ProfileBatch {
 public:
  ProfileBatch& Write(std::string_view section, std::string_view key, std::string_view value);
  ProfileBatch& DeleteKey(std::string_view section, std::string_view key);
  ProfileBatch& DeleteSection(std::string_view section);
  ProfileBatch& ReplaceSection(std::string_view section,
                               std::vector<std::pair<std::string, std::string>> entries);

  // False when any change is refused; `document` may then hold the earlier ones.
  bool ApplyTo(ProfileDocument& document) const;

 private:
  enum class Kind { kWrite, kDeleteKey, kDeleteSection, kReplaceSection };
  struct Change {
    Kind kind;
    std::string section;
    std::string key;
    std::string value;
    std::vector<std::pair<std::string, std::string>> entries;  // kReplaceSection
  };
  std::vector<Change> changes_;
};

// A profile file on disk. A missing file reads as empty; reading never writes.
// Every change replaces the whole file atomically (temporary file in the same
// folder, synced, renamed over it), so a crash leaves the old file or the new
// one, never a mixture. A change that fails returns false and leaves the old
// file as it was; a change that alters nothing does not rewrite the file.
class PrivateProfile {
 public:
  // What a change does when the file's folder is missing: fail, or make it (and the folders on
  // its way, for their owner only) as a user's configuration folder is made by its first change.
  enum class MissingFolders { kFail, kMake };

  explicit PrivateProfile(std::filesystem::path path,
                          MissingFolders folders = MissingFolders::kFail)
      : path_(std::move(path)), folders_(folders) {}

  const std::filesystem::path& path() const { return path_; }

  // The whole file, for callers that read many keys; empty when unreadable.
  ProfileDocument Load() const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value, std::size_t max_chars) const;

  bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
  bool DeleteKey(std::string_view section, std::string_view key) const;
  bool DeleteSection(std::string_view section) const;
  bool Apply(const ProfileBatch& batch) const;

 private:
  std::filesystem::path path_;
  MissingFolders folders_;
};

}  // namespace tarvik
