#pragma once

#include <cstddef>
#include <cstdint>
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

// The most a settings file may hold. A thousand plans take some 40 KB; anything near this is not
// a settings file, and reading it whole could exhaust memory.
inline constexpr std::size_t kMaxProfileBytes = 8 * 1024 * 1024;

// An INI file in the Windows private-profile format, held as its lines so that
// everything a change does not touch is written back byte for byte.
//
// Section and key names match case-insensitively (ASCII) and are trimmed of
// spaces and tabs, as are values. The first matching section and, within it,
// the first matching key win. Lines beginning with ';' are comments.
//
// Lines end at LF (a CR before it belongs to the break); a text without any LF
// has its lines end at CR, as old Mac tools and some Windows tools write them.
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

  // One line below a section's header.
  struct SectionLine {
    std::string_view text;  // as the file has it, without its line break
    bool is_key = false;
    std::string_view key;    // key lines: the name, trimmed
    std::string_view value;  // key lines: the value, trimmed
    // False below a later header of the same name, whose keys no Get reaches.
    bool in_first_section = true;
  };
  // The lines below every header of that name, in file order: the lines DeleteSection removes,
  // the headers aside. Valid until the document changes.
  std::vector<SectionLine> LinesOf(std::string_view section) const;

  // The line break new lines get: the file's first one, CRLF for a file without any.
  std::string_view LineBreak() const;

  // Rewrites the key's line in place (keeping the key's spelling), or adds it
  // after the last key of its section, or adds the section at the end. A key
  // given the value it already has, as Get reads it, keeps its line as it is.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of the key in its section; absent is success.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines; absent is success.
  bool DeleteSection(std::string_view section);
  // The section comes to hold the entries' lines in order, in one pass (a section of many keys
  // is rewritten without a search for each key), where its first header stands, or at the end
  // when there is none; later sections of the name go, and no entries remove the section, as
  // DeleteSection does. A key that already has its entry's value keeps its line as Set keeps
  // it, the blank lines that part the section from the next stay, and a section that already
  // holds just these lines (blank lines between them aside) is left as it is.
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
  static bool IsBlank(const Line& line);
  // The key line given `value`: itself when it reads as that value already.
  static Line Rewritten(Line line, std::string_view value);

  std::optional<std::size_t> FindSection(std::string_view section) const;
  std::size_t SectionEnd(std::size_t header) const;
  std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;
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
  // Keeps `lines` (each without its line break) under the section's header at the end of the
  // side file beside the settings file, before the file is replaced: lines the other changes
  // remove that must not be lost.
  ProfileBatch& SetAside(std::string_view section, std::vector<std::string> lines);

  // False when any change is refused; `document` may then hold the earlier ones. The lines to
  // set aside are not part of the document.
  bool ApplyTo(ProfileDocument& document) const;
  // The side file's text for `line_break`; empty when nothing is set aside.
  std::string AsideText(std::string_view line_break) const;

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
  std::vector<std::pair<std::string, std::vector<std::string>>> aside_;
};

// Why the settings file could not be read or changed.
enum class ProfileFault : std::uint8_t {
  kNone,
  kNotRegularFile,   // a folder, a FIFO, a device: never opened, never replaced
  kTooLarge,         // beyond kMaxProfileBytes
  kUnreadable,       // it exists and could not be read
  kReadOnly,         // its permissions forbid writing it
  kRefused,          // a name or value that a line, or the file's encoding, cannot carry
  kNotWritten,       // the new file could not be made (full disk, folder not writable)
  kAsideNotWritten,  // the side file could not take the lines set aside
};

// What reading or changing the file came to; true when it succeeded. Callers must look at it: a
// change that failed is not in the file, and the operator has to be told.
class [[nodiscard]] ProfileResult {
 public:
  constexpr ProfileResult(ProfileFault fault = ProfileFault::kNone) : fault_(fault) {}
  constexpr explicit operator bool() const { return fault_ == ProfileFault::kNone; }
  constexpr ProfileFault fault() const { return fault_; }

 private:
  ProfileFault fault_;
};

// The file as read; an empty document when it could not be.
struct ProfileRead {
  ProfileDocument document;
  ProfileResult result;
};

// A profile file on disk. A missing file reads as empty; reading never writes.
// Only a regular file of at most kMaxProfileBytes is read: anything else is
// refused unopened, so a FIFO cannot block and a device cannot be read forever.
// A file in UTF-16 (with its byte-order mark) is read as text and written back
// in UTF-16; any other file is taken byte for byte.
//
// Every change replaces the whole file atomically (temporary file in the same
// folder, synced, renamed over it), so a crash leaves the old file or the new
// one, never a mixture; temporary files that a killed program left behind are
// removed by the next change. A symbolic link stays a link: the file at its
// end is the one replaced, or made there when it is missing. A change that
// fails leaves the old file as it was; a change that alters nothing does not
// rewrite the file, and a file without write permission is never rewritten.
class PrivateProfile {
 public:
  // What a change does when the file's folder is missing: fail, or make it (and the folders on
  // its way, for their owner only) as a user's configuration folder is made by its first change.
  enum class MissingFolders { kFail, kMake };

  explicit PrivateProfile(std::filesystem::path path,
                          MissingFolders folders = MissingFolders::kFail)
      : path_(std::move(path)), folders_(folders) {}

  const std::filesystem::path& path() const { return path_; }
  // Where ProfileBatch::SetAside keeps its lines: beside the file, its name + ".removed".
  std::filesystem::path AsidePath() const;

  // The whole file, for callers that read many keys.
  [[nodiscard]] ProfileRead Load() const;
  // The key's value; `default_value` also when the file cannot be read.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value, std::size_t max_chars) const;

  ProfileResult WriteString(std::string_view section, std::string_view key,
                            std::string_view value) const;
  ProfileResult DeleteKey(std::string_view section, std::string_view key) const;
  ProfileResult DeleteSection(std::string_view section) const;
  ProfileResult Apply(const ProfileBatch& batch) const;
  // Whether a change would be written, asked before a long piece of work whose end is the
  // change: the file's permission, its folder (made when missing, as a change would make it),
  // and a temporary file of `bytes` written, synced and removed there, so that a full disk shows.
  // The file itself is not touched.
  ProfileResult CheckWritable(std::size_t bytes) const;

 private:
  std::filesystem::path path_;
  MissingFolders folders_;
};

}  // namespace tarvik
