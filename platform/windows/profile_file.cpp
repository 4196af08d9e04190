#include "platform/profile_file.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <random>
#include <string>
#include <system_error>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

FileText Failed(ProfileFault fault) {
  return {ReadStatus::kFailed, fault, {}};
}

// Closes a handle however the function that opened it returns.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    const bool closed = !valid() || CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr))
      return false;
    data.remove_prefix(written);
  }
  return true;
}

// ".<name>." and six letters or digits, as the Linux side names its new files.
fs::path NewFileBeside(const fs::path& target) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::wstring name = L"." + target.filename().wstring() + L".";
  for (int k = 0; k < 6; ++k)
    name += static_cast<wchar_t>(kLetters[pick(seed)]);
  return target.parent_path() / name;
}

// New files of a killed program. One a writer still has open cannot be deleted (it is opened
// without sharing); one it has just closed to move it over the old file is a minute old at most.
void RemoveLeftovers(const fs::path& target) {
  constexpr auto kFresh = std::chrono::minutes(1);
  const std::wstring prefix = L"." + target.filename().wstring() + L".";
  std::error_code error;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::wstring file = entry.path().filename().wstring();
    if (file.size() != prefix.size() + 6 || !file.starts_with(prefix) || !entry.is_regular_file())
      continue;
    const auto age = fs::file_time_type::clock::now() - entry.last_write_time(error);
    if (!error && age > kFresh) DeleteFileW(entry.path().c_str());
  }
}

// Another program (a virus scanner, an indexer, an editor) may hold the old file open for a
// moment: the move is tried again for about a second.
bool MoveOver(const fs::path& from, const fs::path& to) {
  constexpr int kTries = 20;
  for (int k = 0; k < kTries; ++k) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(50);
  }
  return false;
}

}  // namespace

FileText ReadWholeFile(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    return error && error != std::errc::no_such_file_or_directory
               ? Failed(ProfileFault::kUnreadable)
               : FileText{};
  }
  if (!fs::is_regular_file(status)) return Failed(ProfileFault::kNotRegularFile);
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? FileText{} : Failed(ProfileFault::kUnreadable);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return Failed(ProfileFault::kUnreadable);
  if (static_cast<std::uintmax_t>(size.QuadPart) > kMaxProfileBytes) {
    return Failed(ProfileFault::kTooLarge);
  }
  FileText text{ReadStatus::kRead, ProfileFault::kNone, {}};
  text.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  std::array<char, 65536> buffer{};
  // One byte beyond the limit tells a file that grew past it since its size was asked.
  while (text.bytes.size() <= kMaxProfileBytes) {
    DWORD count = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr))
      return Failed(ProfileFault::kUnreadable);
    if (count == 0) break;
    text.bytes.append(buffer.data(), count);
  }
  if (text.bytes.size() > kMaxProfileBytes) return Failed(ProfileFault::kTooLarge);
  return text;
}

bool Writable(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool ReplaceFileContent(const fs::path& target, std::string_view content) {
  RemoveLeftovers(target);
  const fs::path temp = NewFileBeside(target);
  // Not shared for deleting: another writer's clean-up leaves it alone while it is written.
  Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  bool written = WriteAll(file.get(), content) && FlushFileBuffers(file.get()) != 0;
  written = file.Close() && written;
  if (written && MoveOver(temp, target)) return true;
  DeleteFileW(temp.c_str());
  return false;
}

bool AppendToFile(const fs::path& path, std::string_view text) {
  Handle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  const bool written = WriteAll(file.get(), text) && FlushFileBuffers(file.get()) != 0;
  return file.Close() && written;
}

bool FolderTakesFile(const fs::path& target, std::size_t bytes) {
  const fs::path trial = NewFileBeside(target);
  bool written = false;
  {
    Handle file(CreateFileW(trial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    written = WriteAll(file.get(), std::string(bytes, ' ')) && FlushFileBuffers(file.get());
  }
  DeleteFileW(trial.c_str());
  return written;
}

}  // namespace tarvik
