#include "remote/secret_file.h"

#include "platform/profile_file.h"

namespace tarvik::remote {

// The file lives in the user's own settings folder, whose access list it inherits: its owner's
// only, as mode 0600 is on Linux. Reading and replacing go the settings file's way, which refuses
// what is no regular file and retries a replacement another program holds up for a moment.

std::string WriteSecretFile(const std::filesystem::path& path, std::string_view content) {
  if (ReplaceFileContent(path, content)) return {};
  return "cannot write " + path.string();
}

SecretRead ReadSecretFile(const std::filesystem::path& path, std::size_t most) {
  FileText text = ReadWholeFile(path);
  switch (text.status) {
    case ReadStatus::kMissing:
      return {};
    case ReadStatus::kFailed:
      if (text.fault == ProfileFault::kNotRegularFile)
        return {true, {}, path.string() + " is not a regular file"};
      if (text.fault == ProfileFault::kTooLarge) return {true, {}, {}};
      return {true, {}, "cannot read " + path.string()};
    case ReadStatus::kRead:
      break;
  }
  if (text.bytes.size() > most) text.bytes.resize(most);
  return {true, std::move(text.bytes), {}};
}

}  // namespace tarvik::remote
