/*
 * Turns a settings file fault into one sentence for the operator: the fault picks a Chinese and
 * English pair of templates, the language picks one of the two, and the file's name is put into
 * it.
 */
#include "app/settings_texts.h"

namespace tarvik {

namespace {

// "%s" stands for the file's name; a fault that stops reading also stops every save.
Bilingual TextOf(ProfileFault fault) {
  switch (fault) {
    case ProfileFault::kNotRegularFile:
      return {"%s 不是普通文件：未读取，未保存", "%s is not a regular file: not read, not saved"};
    case ProfileFault::kTooLarge:
      return {"%s 超过 8 MB：未读取，未保存", "%s is over 8 MB: not read, not saved"};
    case ProfileFault::kUnreadable:
      return {"无法读取 %s：未读取，未保存", "%s cannot be read: not read, not saved"};
    case ProfileFault::kReadOnly:
      return {"%s 为只读文件：修改未保存", "%s is read-only: the change is not saved"};
    case ProfileFault::kRefused:
      return {"修改含有 %s 无法保存的字符：修改未保存",
              "%s cannot hold these characters: the change is not saved"};
    case ProfileFault::kNotWritten:
      return {"无法写入 %s（磁盘已满？）：修改未保存",
              "%s cannot be written (disk full?): the change is not saved"};
    case ProfileFault::kAsideNotWritten:
      return {"无法写入 %s.removed：修改未保存",
              "%s.removed cannot be written: the change is not saved"};
    case ProfileFault::kNone:
      break;
  }
  // Reached for kNone: the empty pair has no mark to replace, so the caller gets empty text.
  return {};
}

}  // namespace

std::string SettingsFaultText(ProfileFault fault, Language language, std::string_view file_name) {
  std::string text(TextOf(fault).In(language));
  // Replaces the two characters of the mark, not a printf format, so a percent sign in the name
  // stays as it is: "%s.removed" with "Planinfo.ini" gives "Planinfo.ini.removed".
  if (const std::size_t at = text.find("%s"); at != std::string::npos) {
    text.replace(at, 2, file_name);
  }
  return text;
}

}  // namespace tarvik
