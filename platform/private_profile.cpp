#include "platform/private_profile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/folders.h"
#include "platform/profile_file.h"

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

std::string AsciiLowered(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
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
  const char separator = text.find('\n') == std::string_view::npos ? '\r' : '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t at = text.find(separator, start);
    std::size_t end = at == std::string_view::npos ? text.size() : at;
    std::string ending;
    if (at != std::string_view::npos && separator == '\r') {
      ending = "\r";
    } else if (at != std::string_view::npos) {
      const bool crlf = end > start && text[end - 1] == '\r';
      if (crlf) --end;
      ending = crlf ? "\r\n" : "\n";
    }
    document.lines_.push_back(MakeLine(std::string(text.substr(start, end - start)),
                                       std::move(ending), document.lines_.empty()));
    start = at == std::string_view::npos ? text.size() : at + 1;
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

std::vector<ProfileDocument::SectionLine> ProfileDocument::LinesOf(std::string_view section) const {
  section = Trim(section);
  std::vector<SectionLine> result;
  if (!IsValidSection(section)) return result;
  int headers = 0;
  bool inside = false;
  for (const Line& line : lines_) {
    if (line.kind == LineKind::kSection) {
      inside = EqualsIgnoreCase(line.name, section);
      if (inside) ++headers;
    } else if (inside) {
      result.push_back(
          {line.text, line.kind == LineKind::kKey, line.name, line.value, headers == 1});
    }
  }
  return result;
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
    line = Rewritten(std::move(line), value);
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

bool ProfileDocument::IsBlank(const Line& line) {
  return line.kind == LineKind::kOther && TrimRight(TrimLeft(line.text), " \t\r").empty();
}

// Windows leaves the line of a key that is given the value it already has as it stands: "a \t=
// 1" stays so when 1 is written.
ProfileDocument::Line ProfileDocument::Rewritten(Line line, std::string_view value) {
  Line written = MakeLine(line.name + "=" + std::string(value), line.ending, false);
  return written.value == line.value ? std::move(line) : written;
}

bool ProfileDocument::ReplaceSection(std::string_view section,
                                     std::span<const std::pair<std::string, std::string>> entries) {
  section = Trim(section);
  if (!IsValidSection(section)) return false;
  for (const auto& [key, value] : entries) {
    if (!IsValidKey(Trim(key)) || HasLineBreakOrNul(value)) return false;
  }
  const std::optional<std::size_t> header = FindSection(section);
  if (!header) {
    if (entries.empty()) return true;
    if (!lines_.empty()) EnsureLineBreak(lines_.size() - 1);
    lines_.push_back(
        MakeLine("[" + std::string(section) + "]", std::string(LineBreak()), lines_.empty()));
  }
  const std::size_t first = header.value_or(lines_.size() - 1);
  // The later sections of the name go, as DeleteSection removes them; the first keeps its place.
  for (std::size_t i = lines_.size(); i-- > first + 1;) {
    if (lines_[i].kind == LineKind::kSection && EqualsIgnoreCase(lines_[i].name, section)) {
      EraseLines(i, SectionEnd(i));
    }
  }
  if (entries.empty()) {
    EraseLines(first, SectionEnd(first));
    return true;
  }
  // The blank lines that part the section from the next one stay below it.
  std::size_t end = SectionEnd(first);
  while (end > first + 1 && IsBlank(lines_[end - 1]))
    --end;

  std::map<std::string, std::size_t> old_line_of_key;
  for (std::size_t i = first + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::kKey)
      old_line_of_key.try_emplace(AsciiLowered(lines_[i].name), i);
  }
  const std::string ending(LineBreak());
  std::vector<Line> body;
  // A key given twice keeps its first line and the last value, as Set would leave it.
  std::map<std::string, std::size_t> line_of_key;
  for (const auto& [key, value] : entries) {
    const std::string_view name = Trim(key);
    std::string lower = AsciiLowered(name);
    const auto [at, added] = line_of_key.try_emplace(lower, body.size());
    if (!added) {
      body[at->second] = Rewritten(std::move(body[at->second]), value);
      continue;
    }
    const auto old = old_line_of_key.find(lower);
    if (old == old_line_of_key.end()) {
      body.push_back(MakeLine(std::string(name) + "=" + value, ending, false));
      continue;
    }
    Line line = lines_[old->second];
    if (line.ending.empty()) line.ending = ending;
    body.push_back(Rewritten(std::move(line), value));
  }

  // A section that already holds these lines, blank lines between them aside, stays as it is.
  std::vector<std::string_view> old_texts;
  for (std::size_t i = first + 1; i < end; ++i) {
    if (!IsBlank(lines_[i])) old_texts.push_back(lines_[i].text);
  }
  if (std::equal(old_texts.begin(), old_texts.end(), body.begin(), body.end(),
                 [](std::string_view text, const Line& line) { return text == line.text; })) {
    return true;
  }
  EnsureLineBreak(first);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first + 1),
               lines_.begin() + static_cast<std::ptrdiff_t>(end));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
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

ProfileBatch& ProfileBatch::SetAside(std::string_view section, std::vector<std::string> lines) {
  if (!lines.empty()) aside_.emplace_back(Trim(section), std::move(lines));
  return *this;
}

std::string ProfileBatch::AsideText(std::string_view line_break) const {
  std::string text;
  for (const auto& [section, lines] : aside_) {
    text += "[" + section + "]";
    text += line_break;
    for (const std::string& line : lines) {
      text += line;
      text += line_break;
    }
  }
  return text;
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

// How a file's bytes are its text. Other Windows tools write settings files in UTF-16 with a
// byte-order mark; such a file is held as UTF-8 and written back as it came.
enum class Encoding { kBytes, kUtf16Le, kUtf16Be };

struct DecodedText {
  Encoding encoding = Encoding::kBytes;
  std::string text;
  std::string odd_byte;  // UTF-16: a last byte without its pair, kept for the write
};

void AppendUtf8(std::string& text, std::uint32_t code) {
  const auto byte = [&text](std::uint32_t value) { text.push_back(static_cast<char>(value)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | code >> 6);
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | code >> 12);
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | code >> 18);
    byte(0x80 | (code >> 12 & 0x3F));
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

bool IsHighSurrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The byte-order mark becomes the UTF-8 one, which the document already knows. A surrogate
// without its pair is kept as the three bytes of its code, so that every file comes back unit
// for unit.
DecodedText Decode(std::string bytes) {
  const auto byte_at = [&bytes](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
  DecodedText decoded;
  if (bytes.size() >= 2 && byte_at(0) == 0xFF && byte_at(1) == 0xFE) {
    decoded.encoding = Encoding::kUtf16Le;
  } else if (bytes.size() >= 2 && byte_at(0) == 0xFE && byte_at(1) == 0xFF) {
    decoded.encoding = Encoding::kUtf16Be;
  } else {
    decoded.text = std::move(bytes);
    return decoded;
  }
  const bool little = decoded.encoding == Encoding::kUtf16Le;
  const std::size_t units = bytes.size() / 2;
  const auto unit_at = [&](std::size_t index) -> std::uint32_t {
    const std::uint32_t first = byte_at(index * 2);
    const std::uint32_t second = byte_at(index * 2 + 1);
    return little ? first | second << 8 : first << 8 | second;
  };
  decoded.text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t code = unit_at(i);
    if (IsHighSurrogate(code) && i + 1 < units && IsLowSurrogate(unit_at(i + 1))) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit_at(i + 1) - 0xDC00);
      ++i;
    }
    AppendUtf8(decoded.text, code);
  }
  if (bytes.size() % 2 != 0) decoded.odd_byte = bytes.back();
  return decoded;
}

// The next code of `text` at `at`, or nothing for bytes that are not UTF-8 (surrogate codes
// allowed, as Decode makes them).
std::optional<std::uint32_t> NextCode(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t offset) -> std::uint32_t {
    return at + offset < text.size() ? static_cast<std::uint8_t>(text[at + offset]) : 0;
  };
  const auto continuation = [&](std::size_t offset) { return (byte(offset) & 0xC0) == 0x80; };
  const std::uint32_t lead = byte(0);
  std::uint32_t code = 0;
  std::size_t length = 1;
  if (lead < 0x80) {
    code = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
    code = (lead & 0x1F) << 6 | (byte(1) & 0x3F);
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
    code = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    length = 3;
    if (code < 0x800) return std::nullopt;
  } else if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) &&
             continuation(3)) {
    code = (lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    length = 4;
    if (code < 0x10000 || code > 0x10FFFF) return std::nullopt;
  } else {
    return std::nullopt;
  }
  at += length;
  return code;
}

// The bytes of `text` in the encoding the file came in; nothing when the text holds bytes that
// encoding cannot carry.
std::optional<std::string> Encode(const DecodedText& how, std::string_view text) {
  if (how.encoding == Encoding::kBytes) return std::string(text);
  const bool little = how.encoding == Encoding::kUtf16Le;
  std::string bytes;
  bytes.reserve(text.size() * 2 + 2);
  const auto unit = [&](std::uint32_t value) {
    const char high = static_cast<char>(value >> 8);
    const char low = static_cast<char>(value & 0xFF);
    bytes.push_back(little ? low : high);
    bytes.push_back(little ? high : low);
  };
  // The mark goes with the first line; without it Windows would read the file as ANSI.
  if (!text.starts_with(kUtf8Bom)) unit(0xFEFF);
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<std::uint32_t> code = NextCode(text, at);
    if (!code) return std::nullopt;
    if (*code < 0x10000) {
      unit(*code);
    } else {
      unit(0xD800 + ((*code - 0x10000) >> 10));
      unit(0xDC00 + ((*code - 0x10000) & 0x3FF));
    }
  }
  return bytes + how.odd_byte;
}

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinksFollowed = 40;

// Renaming over a symbolic link would replace the link, not the file it points to. The link is
// followed to its end whether or not that end exists, as an editor writes through a link whose
// file is still to be made; the end of a loop is a link, which the read refuses.
std::filesystem::path ResolveLink(std::filesystem::path path) {
  for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return path;
    // A relative target names a file beside the link.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Two threads changing the file at once would each start from the same old text and one
// change would be lost.
std::mutex& ChangeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::filesystem::path PrivateProfile::AsidePath() const {
  std::filesystem::path aside = path_;
  aside += ".removed";
  return aside;
}

ProfileRead PrivateProfile::Load() const {
  FileText file = ReadWholeFile(path_);
  if (file.status == ReadStatus::kFailed) return {ProfileDocument{}, file.fault};
  return {ProfileDocument::Parse(Decode(std::move(file.bytes)).text), ProfileFault::kNone};
}

std::string PrivateProfile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view default_value,
                                       std::size_t max_chars) const {
  return Load().document.ReadString(section, key, default_value, max_chars);
}

ProfileResult PrivateProfile::WriteString(std::string_view section, std::string_view key,
                                          std::string_view value) const {
  return Apply(ProfileBatch().Write(section, key, value));
}

ProfileResult PrivateProfile::DeleteKey(std::string_view section, std::string_view key) const {
  return Apply(ProfileBatch().DeleteKey(section, key));
}

ProfileResult PrivateProfile::DeleteSection(std::string_view section) const {
  return Apply(ProfileBatch().DeleteSection(section));
}

ProfileResult PrivateProfile::Apply(const ProfileBatch& batch) const {
  const std::lock_guard lock(ChangeMutex());
  const std::filesystem::path target = ResolveLink(path_);
  FileText file = ReadWholeFile(target);
  // Writing after a failed read would throw away whatever the file held.
  if (file.status == ReadStatus::kFailed) return file.fault;
  const DecodedText old = Decode(std::move(file.bytes));
  ProfileDocument document = ProfileDocument::Parse(old.text);
  if (!batch.ApplyTo(document)) return ProfileFault::kRefused;
  const std::string text = document.Serialize();
  if (text == old.text) return ProfileFault::kNone;
  const std::optional<std::string> content = Encode(old, text);
  if (!content) return ProfileFault::kRefused;
  if (file.status == ReadStatus::kRead && !Writable(target)) return ProfileFault::kReadOnly;
  if (folders_ == MissingFolders::kMake && !MakeFolders(target.parent_path())) {
    return ProfileFault::kNotWritten;
  }
  // First the side file, then the replacement: a crash between them leaves the lines twice,
  // never nowhere.
  const std::string aside = batch.AsideText(document.LineBreak());
  if (!aside.empty() && !AppendToFile(AsidePath(), aside)) return ProfileFault::kAsideNotWritten;
  if (!ReplaceFileContent(target, *content)) return ProfileFault::kNotWritten;
  return ProfileFault::kNone;
}

ProfileResult PrivateProfile::CheckWritable(std::size_t bytes) const {
  const std::filesystem::path target = ResolveLink(path_);
  std::error_code error;
  if (std::filesystem::exists(target, error) && !Writable(target)) return ProfileFault::kReadOnly;
  if (folders_ == MissingFolders::kMake && !MakeFolders(target.parent_path())) {
    return ProfileFault::kNotWritten;
  }
  return FolderTakesFile(target, bytes) ? ProfileFault::kNone : ProfileFault::kNotWritten;
}

}  // namespace tarvik
