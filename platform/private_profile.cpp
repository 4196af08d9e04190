#include "platform/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

#include "platform/folders.h"

namespace tarvik {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kBlanks = " \t";
// Notepad puts one in front of files it saves as UTF-8; it is not part of the first line.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view TrimLeft(std::string_view text, std::string_view set = kBlanks) {
  const std::size_t first = text.find_first_not_of(set);
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view set = kBlanks) {
  const std::size_t last = text.find_last_not_of(set);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view Trim(std::string_view text) {
  return TrimRight(TrimLeft(text));
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of("\r\n\0"sv) != std::string_view::npos;
}

bool IsValidSection(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.find(']') == std::string_view::npos &&
         !HasLineBreakOrNul(trimmed);
}

bool IsValidKey(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '[' &&
         trimmed.find('=') == std::string_view::npos && !HasLineBreakOrNul(trimmed);
}

}  // namespace

ProfileDocument::Line ProfileDocument::MakeLine(std::string text, std::string ending,
                                                bool first_line) {
  Line line;
  line.text = std::move(text);
  line.ending = std::move(ending);
  std::string_view content = line.text;
  if (first_line && content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
  // A CR can only end a line's text when the file was cut between CR and LF.
  content = TrimRight(TrimLeft(content), " \t\r");
  if (content.empty() || content.front() == ';') return line;
  if (content.front() == '[') {
    const std::size_t close = content.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = Trim(content.substr(1, close - 1));
    }
    return line;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return line;
  const std::string_view key = Trim(content.substr(0, equals));
  if (key.empty()) return line;
  line.kind = LineKind::kKey;
  line.name = key;
  line.value = TrimLeft(content.substr(equals + 1));
  return line;
}

ProfileDocument ProfileDocument::Parse(std::string_view text) {
  ProfileDocument document;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    std::string ending;
    if (newline != std::string_view::npos) {
      const bool crlf = end > start && text[end - 1] == '\r';
      if (crlf) --end;
      ending = crlf ? "\r\n" : "\n";
    }
    document.lines_.push_back(MakeLine(std::string(text.substr(start, end - start)),
                                       std::move(ending), document.lines_.empty()));
    start = newline == std::string_view::npos ? text.size() : newline + 1;
  }
  return document;
}

std::string ProfileDocument::Serialize() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.ending;
  }
  return text;
}

std::optional<std::size_t> ProfileDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::kSection && EqualsIgnoreCase(lines_[i].name, section)) {
      return i;
    }
  }
  return std::nullopt;
}

std::size_t ProfileDocument::SectionEnd(std::size_t header) const {
  std::size_t end = header + 1;
  while (end < lines_.size() && lines_[end].kind != LineKind::kSection)
    ++end;
  return end;
}

std::optional<std::size_t> ProfileDocument::FindKey(std::size_t header,
                                                    std::string_view key) const {
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::kKey && EqualsIgnoreCase(lines_[i].name, key)) return i;
  }
  return std::nullopt;
}

// New lines follow the file's own style; a file without one gets the Windows style so
// that it can go back to a Windows machine.
std::string_view ProfileDocument::LineBreak() const {
  for (const Line& line : lines_) {
    if (!line.ending.empty()) return line.ending;
  }
  return "\r\n";
}

void ProfileDocument::EnsureLineBreak(std::size_t index) {
  if (lines_[index].ending.empty()) lines_[index].ending = LineBreak();
}

void ProfileDocument::EraseLines(std::size_t first, std::size_t last) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(last));
  // The line that moved to the top may start with a byte-order mark.
  if (first == 0 && !lines_.empty()) {
    lines_[0] = MakeLine(std::move(lines_[0].text), std::move(lines_[0].ending), true);
  }
}

std::optional<std::string> ProfileDocument::Get(std::string_view section,
                                                std::string_view key) const {
  section = Trim(section);
  key = Trim(key);
  if (!IsValidSection(section) || !IsValidKey(key)) return std::nullopt;
  const std::optional<std::size_t> header = FindSection(section);
  if (!header) return std::nullopt;
  const std::optional<std::size_t> line = FindKey(*header, key);
  if (!line) return std::nullopt;
  return lines_[*line].value;
}

std::string ProfileDocument::ReadString(std::string_view section, std::string_view key,
                                        std::string_view default_value,
                                        std::size_t max_chars) const {
  std::string text = Get(section, key).value_or(std::string(default_value));
  if (text.size() > max_chars) text.resize(max_chars);
  return text;
}

std::vector<std::string> ProfileDocument::KeysOf(std::string_view section) const {
  section = Trim(section);
  std::vector<std::string> keys;
  if (!IsValidSection(section)) return keys;
  const std::optional<std::size_t> header = FindSection(section);
  if (!header) return keys;
  const std::size_t end = SectionEnd(*header);
  for (std::size_t i = *header + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::kKey) keys.push_back(lines_[i].name);
  }
  return keys;
}

bool ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!IsValidSection(section) || !IsValidKey(key) || HasLineBreakOrNul(value)) return false;
  const std::string key_line = std::string(key) + "=" + std::string(value);

  const std::optional<std::size_t> header = FindSection(section);
  if (!header) {
    if (!lines_.empty()) EnsureLineBreak(lines_.size() - 1);
    const std::string ending(LineBreak());
    lines_.push_back(MakeLine("[" + std::string(section) + "]", ending, lines_.empty()));
    lines_.push_back(MakeLine(key_line, ending, false));
    return true;
  }
  if (const std::optional<std::size_t> at = FindKey(*header, key)) {
    Line& line = lines_[*at];
    line = MakeLine(line.name + "=" + std::string(value), std::move(line.ending), false);
    return true;
  }
  // After the section's last key, so blank lines that part it from the next stay below.
  std::size_t after = *header;
  const std::size_t end = SectionEnd(*header);
  for (std::size_t i = *header + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::kKey) after = i;
  }
  EnsureLineBreak(after);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                MakeLine(key_line, std::string(LineBreak()), false));
  return true;
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (!IsValidSection(section) || !IsValidKey(key)) return false;
  const std::optional<std::size_t> header = FindSection(section);
  if (!header) return true;
  // Every copy goes, or a duplicate further down would surface as the key's value.
  for (std::size_t i = SectionEnd(*header); i-- > *header + 1;) {
    if (lines_[i].kind == LineKind::kKey && EqualsIgnoreCase(lines_[i].name, key)) {
      EraseLines(i, i + 1);
    }
  }
  return true;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
  section = Trim(section);
  if (!IsValidSection(section)) return false;
  std::size_t i = 0;
  while (i < lines_.size()) {
    if (lines_[i].kind == LineKind::kSection && EqualsIgnoreCase(lines_[i].name, section)) {
      EraseLines(i, SectionEnd(i));
    } else {
      ++i;
    }
  }
  return true;
}

bool ProfileDocument::ReplaceSection(std::string_view section,
                                     std::span<const std::pair<std::string, std::string>> entries) {
  section = Trim(section);
  if (!IsValidSection(section)) return false;
  for (const auto& [key, value] : entries) {
    if (!IsValidKey(Trim(key)) || HasLineBreakOrNul(value)) return false;
  }
  DeleteSection(section);
  if (entries.empty()) return true;
  if (!lines_.empty()) EnsureLineBreak(lines_.size() - 1);
  const std::string ending(LineBreak());
  lines_.push_back(MakeLine("[" + std::string(section) + "]", ending, lines_.empty()));
  // A key given twice keeps its first line and the last value, as Set would leave it.
  std::map<std::string, std::size_t> line_of_key;
  for (const auto& [key, value] : entries) {
    const std::string_view name = Trim(key);
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    const auto [at, added] = line_of_key.try_emplace(std::move(lower), lines_.size());
    if (added) {
      lines_.push_back(MakeLine(std::string(name) + "=" + value, ending, false));
    } else {
      Line& line = lines_[at->second];
      line = MakeLine(line.name + "=" + value, std::move(line.ending), false);
    }
  }
  return true;
}

ProfileBatch& ProfileBatch::Write(std::string_view section, std::string_view key,
                                  std::string_view value) {
  changes_.push_back(
      {Kind::kWrite, std::string(section), std::string(key), std::string(value), {}});
  return *this;
}

ProfileBatch& ProfileBatch::DeleteKey(std::string_view section, std::string_view key) {
  changes_.push_back({Kind::kDeleteKey, std::string(section), std::string(key), {}, {}});
  return *this;
}

ProfileBatch& ProfileBatch::DeleteSection(std::string_view section) {
  changes_.push_back({Kind::kDeleteSection, std::string(section), {}, {}, {}});
  return *this;
}

ProfileBatch& ProfileBatch::ReplaceSection(
    std::string_view section, std::vector<std::pair<std::string, std::string>> entries) {
  changes_.push_back({Kind::kReplaceSection, std::string(section), {}, {}, std::move(entries)});
  return *this;
}

bool ProfileBatch::ApplyTo(ProfileDocument& document) const {
  for (const Change& change : changes_) {
    bool accepted = false;
    switch (change.kind) {
      case Kind::kWrite:
        accepted = document.Set(change.section, change.key, change.value);
        break;
      case Kind::kDeleteKey:
        accepted = document.DeleteKey(change.section, change.key);
        break;
      case Kind::kDeleteSection:
        accepted = document.DeleteSection(change.section);
        break;
      case Kind::kReplaceSection:
        accepted = document.ReplaceSection(change.section, change.entries);
        break;
    }
    if (!accepted) return false;
  }
  return true;
}

namespace {

enum class ReadStatus { kRead, kMissing, kFailed };

struct FileText {
  ReadStatus status;
  std::string text;
};

FileText ReadWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed, {}};
  FileText file{ReadStatus::kRead, {}};
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      file.text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      file.status = ReadStatus::kFailed;
      break;
    }
  }
  ::close(fd);
  return file;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// umask() can only be read by setting it, which races with threads creating files,
// so the kernel's own report comes first.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Renaming over a symbolic link would replace the link, not the file it points to.
std::filesystem::path ResolveLink(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::filesystem::path(resolved) : path;
}

bool ReplaceFile(const std::filesystem::path& target, std::string_view content) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string temp_name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp_name.data());
  if (fd < 0) return false;

  struct stat old_file;
  const mode_t mode = ::stat(target.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777)
                                                             : (0666 & ~CurrentUmask());
  bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temp_name.c_str(), target.c_str()) != 0) {
    ::unlink(temp_name.c_str());
    return false;
  }
  // The new file is in place whatever this reports (some file systems refuse to sync a
  // folder), so its result does not turn the change into a failure.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

// Two threads changing the file at once would each start from the same old text and one
// change would be lost.
std::mutex& ChangeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

ProfileDocument PrivateProfile::Load() const {
  FileText file = ReadWholeFile(path_);
  if (file.status != ReadStatus::kRead) return ProfileDocument{};
  return ProfileDocument::Parse(file.text);
}

std::string PrivateProfile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view default_value,
                                       std::size_t max_chars) const {
  return Load().ReadString(section, key, default_value, max_chars);
}

bool PrivateProfile::WriteString(std::string_view section, std::string_view key,
                                 std::string_view value) const {
  return Apply(ProfileBatch().Write(section, key, value));
}

bool PrivateProfile::DeleteKey(std::string_view section, std::string_view key) const {
  return Apply(ProfileBatch().DeleteKey(section, key));
}

bool PrivateProfile::DeleteSection(std::string_view section) const {
  return Apply(ProfileBatch().DeleteSection(section));
}

bool PrivateProfile::Apply(const ProfileBatch& batch) const {
  const std::lock_guard lock(ChangeMutex());
  const std::filesystem::path target = ResolveLink(path_);
  const FileText file = ReadWholeFile(target);
  // Writing after a failed read would throw away whatever the file held.
  if (file.status == ReadStatus::kFailed) return false;
  ProfileDocument document = ProfileDocument::Parse(file.text);
  if (!batch.ApplyTo(document)) return false;
  const std::string content = document.Serialize();
  if (content == file.text) return true;
  if (folders_ == MissingFolders::kMake && !MakeFolders(target.parent_path())) return false;
  return ReplaceFile(target, content);
}

}  // namespace tarvik
