/*
 * Words the results of layout operations for the operator, in Chinese or else in English. One
 * group of functions builds single sentences for questions, progress and results; the other builds
 * the rows of the difference list from the same reports, so a sentence that says "see the list"
 * relies on the matching row function. The rows have seven cells: channel, mode, side, field, two
 * values and a note. The functions keep no state and take the language with each call, and several
 * return an empty string when there is nothing to say.
 */
#include "layouts/wall_layouts_texts.h"

#include <algorithm>
#include <cstdio>

#include "app/panel_state.h"
#include "mosaic/geometry_bounds.h"

namespace tarvik::wall_layouts::texts {
namespace {

bool Chinese(Language language) {
  return language == Language::Chinese;
}

std::string Number(long value) {
  return std::to_string(value);
}

std::string Quoted(std::string_view text) {
  return "“" + std::string(text) + "”";
}

std::string Took(Language language, int seconds) {
  // The English form brings its own leading space and the Chinese form its full-width brackets, so
  // callers append it directly.
  return Chinese(language) ? "（用时" + Number(seconds) + "秒）" : " (" + Number(seconds) + " s)";
}

// "Out3, Out5" or "Out3、Out5".
std::string ChannelList(Language language, const std::vector<int>& channels) {
  std::string list;
  for (const int channel : channels) {
    if (!list.empty()) list += Chinese(language) ? "、" : ", ";
    list += ChannelText(channel);
  }
  return list;
}

// A character as the operator can see it, also one that shows nothing.
std::string CharacterText(std::string_view character) {
  // The text must hold one whole UTF-8 sequence and not be empty, which is what CheckLayoutName
  // stores with kCharacter. The cast keeps a lead byte from being sign-extended.
  char32_t value = static_cast<unsigned char>(character[0]);
  if (character.size() > 1) {
    // The lead byte of an n-byte sequence spends n + 1 bits on its marker, and the shift leaves a
    // mask for the rest. For E3 80 82, n is 3 and the mask 0x0F: E3 gives 3, then 0xC0, then
    // 0x3002, shown as U+3002.
    value &= 0xFFu >> (character.size() + 1);
    for (std::size_t k = 1; k < character.size(); ++k)
      value = value << 6 | (static_cast<unsigned char>(character[k]) & 0x3F);
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(value));
  // Control characters are shown by code alone, a tab as U+0009, since quoting them would print
  // nothing or break the line. Others get both forms: “/” (U+002F).
  const bool invisible = value < 0x20 || value == 0x7F;
  return invisible ? std::string(code) : Quoted(character) + " (" + code + ")";
}

std::string ProfileFaultText(Language language, ProfileFault fault) {
  const bool zh = Chinese(language);
  // The texts are clauses without a capital or a full stop, because FailureText puts them after a
  // colon.
  switch (fault) {
    case ProfileFault::kNone:
      break;
    case ProfileFault::kNotRegularFile:
      return zh ? "它不是普通文件" : "it is not a regular file";
    case ProfileFault::kTooLarge:
      return zh ? "文件过大" : "the file is too large";
    case ProfileFault::kUnreadable:
      return zh ? "无法读取文件" : "the file cannot be read";
    case ProfileFault::kReadOnly:
      return zh ? "文件是只读的" : "the file is read-only";
    case ProfileFault::kRefused:
      return zh ? "有内容无法写入文件" : "a value cannot be written into it";
    case ProfileFault::kNotWritten:
    // Both faults read the same to the operator, so the text does not tell which of the two
    // occurred.
    case ProfileFault::kAsideNotWritten:
      return zh ? "磁盘已满或文件夹不可写" : "the disk is full or the folder cannot be written";
  }
  return {};
}

std::string EntryText(const LayoutFileFault& fault) {
  return "[" + fault.section + "] " + fault.key + "=" + Quoted(fault.value);
}

std::string FileFaultText(Language language, std::string_view layout,
                          const LayoutFileFault& fault) {
  const bool zh = Chinese(language);
  const std::string where = Quoted(layout);
  switch (fault.problem) {
    case LayoutFileProblem::kNone:
      break;
    case LayoutFileProblem::kNoLayout:
      return zh ? where + "中没有布局" : where + " holds no layout";
    case LayoutFileProblem::kNotAWindow:
      return zh ? where + "中" + EntryText(fault) + "不是四个整数"
                : "In " + where + ", " + EntryText(fault) + " is not four whole numbers";
    case LayoutFileProblem::kHalfAChannel:
      // The sentence says that the section lacks this key, so the fault must carry the name of the
      // absent entry, not of the one that was found. There is no value to show.
      return zh ? where + "的[" + fault.section + "]中缺少" + fault.key
                : "In " + where + ", [" + fault.section + "] lacks " + fault.key;
    case LayoutFileProblem::kBadModel:
      return zh ? where + "中" + EntryText(fault) + "不是型号代码"
                : "In " + where + ", " + EntryText(fault) + " is no model code";
    case LayoutFileProblem::kBadResolution:
      return zh ? where + "中" + EntryText(fault) + "不是已知的分辨率"
                : "In " + where + ", " + EntryText(fault) + " names no resolution";
  }
  return {};
}

// Why a value was not sent: the bound of Mosaic Setup it breaks at the device's resolution.
std::string BoundText(Language language, GeometryField field, std::int32_t value,
                      Resolution resolution) {
  const bool zh = Chinese(language);
  const FieldBounds& bounds = TraitsOf(field).bounds;
  const std::string not_sent = zh ? "未发送：" : "not sent: ";
  // The tests run from the simplest bound to the one that involves two fields, and the first one
  // broken is named. The limits are those of the resolution passed in, not of the one the layout
  // was read at.
  if (value < bounds.lower) return not_sent + (zh ? "最小" : "at least ") + Number(bounds.lower);
  const std::int32_t upper = UpperBound(field, resolution);
  if (value > upper) return not_sent + (zh ? "最大" : "at most ") + Number(upper);
  // Nothing is tested from here on: a value that passes both limits is taken to break the limit on
  // the sum with its partner field. Call this only for values refused as out of bounds, or the
  // text will be untrue. With a base of 1920 and a sum_above of 8 it ends in "at most 1928".
  const std::int32_t base =
      bounds.axis == ResolutionAxis::Width ? resolution.width : resolution.height;
  const std::string sum = FieldText(language, field) + "+" + FieldText(language, bounds.partner);
  return not_sent + sum + (zh ? "最大" : " at most ") + Number(base + bounds.sum_above);
}

DifferenceRow PlaceRow(Language language, WallPlace place, std::string note) {
  // The side, field and value cells stay empty, as the note concerns the place as a whole. The
  // cells must keep the order used in ValueRow, since they share the list's columns.
  return {
      ChannelText(place.channel), ModeText(language, place.mode), {}, {}, {}, {}, std::move(note)};
}

DifferenceRow ChannelRow(int channel, std::string note) {
  return {ChannelText(channel), {}, {}, {}, {}, {}, std::move(note)};
}

DifferenceRow ValueRow(Language language, WallPlace place, GeometryField field, std::int32_t first,
                       std::int32_t second, std::string note) {
  // The caller decides what the two values mean: layout and device in a comparison, but the value
  // sent and the one before it for a sent value.
  return {ChannelText(place.channel),
          ModeText(language, place.mode),
          SideText(language, TraitsOf(field).side),
          FieldText(language, field),
          Number(first),
          Number(second),
          std::move(note)};
}

std::string NotOnModelNote(Language language, int model_code) {
  const std::string model = ModelText(model_code);
  return Chinese(language) ? model + "没有此通道" : "not on a " + model;
}

std::string SilentNote(Language language) {
  return Chinese(language) ? "无应答" : "did not answer";
}

bool Contains(const std::vector<int>& channels, int channel) {
  return std::find(channels.begin(), channels.end(), channel) != channels.end();
}

// The channels the device has not got or did not answer for, one row each, and the other
// places it did not give.
void AddMissingRows(Language language, const DeviceIdentity& device,
                    const std::vector<int>& not_on_model, const std::vector<int>& silent,
                    const std::vector<WallPlace>& missing, std::vector<DifferenceRow>& rows) {
  // A channel the model lacks or that stayed silent gets one row for all its modes, with the cause
  // as its note.
  for (const int channel : not_on_model)
    rows.push_back(ChannelRow(channel, NotOnModelNote(language, device.model_code)));
  for (const int channel : silent)
    rows.push_back(ChannelRow(channel, SilentNote(language)));
  for (const WallPlace place : missing) {
    // Such a channel is usually among the missing places too and would be listed again for each
    // mode. If Out5 is not on the model and its three places are missing, it gives one row, not
    // four.
    if (Contains(not_on_model, place.channel) || Contains(silent, place.channel)) continue;
    rows.push_back(PlaceRow(language, place, Chinese(language) ? "设备未读出" : "not read"));
  }
}

}  // namespace

std::string ReplaceQuestion(Language language, std::string_view layout) {
  return Chinese(language) ? "布局" + Quoted(layout) + "已存在，是否替换？"
                           : "A layout named " + Quoted(layout) + " exists. Replace it?";
}

std::string PutBackQuestion(Language language, std::string_view layout) {
  // The question speaks of the values that differ because a put-back does not resend what the
  // device already holds.
  return Chinese(language)
             ? "将" + Quoted(layout) + "中与设备不同的值发送到设备？"
             : "Send the values of " + Quoted(layout) + " that the device does not hold?";
}

std::string DeleteQuestion(Language language, std::string_view layout) {
  return Chinese(language) ? "删除布局" + Quoted(layout) + "？"
                           : "Delete the layout " + Quoted(layout) + "?";
}

std::string DeletedText(Language language, std::string_view layout) {
  return Chinese(language) ? "已删除" + Quoted(layout) : "Deleted " + Quoted(layout);
}

std::string OpenedText(Language language, std::string_view file) {
  return Chinese(language) ? "已打开" + Quoted(file) : "Opened " + Quoted(file);
}

std::string CopiedText(Language language, std::string_view layout, std::string_view file) {
  return Chinese(language) ? "已将" + Quoted(layout) + "保存到" + Quoted(file)
                           : "Saved " + Quoted(layout) + " to " + Quoted(file);
}

std::string ChannelText(int channel) {
  return "Out" + Number(channel);
}

std::string ModeText(Language language, int mode) {
  // The mode is shown as it is counted, from 0, so it agrees with the section names [MODE0] to
  // [MODE2] of a layout file.
  return (Chinese(language) ? "模式" : "Mode") + Number(mode);
}

std::string SideText(Language language, WindowSide side) {
  const Bilingual text =
      side == WindowSide::Input ? Bilingual{"输入", "Input"} : Bilingual{"输出", "Output"};
  return std::string(text.In(language));
}

std::string FieldText(Language language, GeometryField field) {
  constexpr std::array<Bilingual, 4> kNames{{
      {"宽度", "Width"},
      {"高度", "Height"},
      {"水平起点", "Horizontal start"},
      {"垂直起点", "Vertical start"},
  }};
  // The pointer to the member tells which measure the field is, whichever window it belongs to;
  // SideText supplies the side. The indexes must follow the order of kNames, and whatever is not
  // matched by name is taken as the vertical start.
  const auto member = TraitsOf(field).member;
  const std::size_t index = member == &WindowGeometry::width    ? 0
                            : member == &WindowGeometry::height ? 1
                            : member == &WindowGeometry::hstart ? 2
                                                                : 3;
  return std::string(kNames[index].In(language));
}

std::string ModelText(int model_code) {
  // Code 0 stands for a model that is not known and gives an empty text. A code without a name is
  // shown as its number, so that it can still be recognised.
  if (model_code == 0) return {};
  const std::string_view name = ModelName(model_code);
  return name.empty() ? Number(model_code) : std::string(name);
}

std::string ProgressText(Language language, const LayoutProgress& progress) {
  const bool zh = Chinese(language);
  // While the identity is being read there is no window to speak of, so this step returns before
  // the place, side and counts are used.
  if (progress.step == LayoutStep::kIdentity) {
    return zh ? "正在读取设备型号和分辨率" : "Reading the device's model and resolution";
  }
  const Bilingual verb = progress.step == LayoutStep::kReading ? Bilingual{"正在读取", "Reading"}
                         : progress.step == LayoutStep::kSending
                             ? Bilingual{"正在发送", "Sending"}
                             : Bilingual{"正在读回", "Reading back"};
  // Progress is told before an exchange, so done counts the finished windows and the one under way
  // is the next: with done at 4 and a total of 72 the text says 5 of 72.
  const std::string count = Number(progress.done + 1);
  const std::string total = Number(progress.total);
  const bool input = progress.side == WindowSide::Input;
  const std::string where = ChannelText(progress.place.channel) + " " +
                            ModeText(language, progress.place.mode) +
                            (zh ? (input ? " 输入" : " 输出") : (input ? ", input" : ", output"));
  std::string text =
      zh ? std::string(verb.chinese) + where + "窗口（第" + count + "个，共" + total + "个）"
         : std::string(verb.english) + " " + where + " window (" + count + " of " + total + ")";
  // Silent channels are named while the work still runs, so the operator can decide to cancel
  // rather than learn of them at the end.
  if (!progress.silent_channels.empty()) {
    text += (zh ? "；" : "; ") + ChannelList(language, progress.silent_channels) +
            (zh ? "无应答" : " did not answer");
  }
  return text;
}

std::string IncompleteText(Language language, const WallLayout& layout) {
  const std::vector<int> missing = layout.MissingChannels();
  // An empty text means that the layout is complete. A channel that lacks its windows in just one
  // mode is named like one that lacks them in all three.
  if (missing.empty()) return {};
  return Chinese(language) ? "不完整：缺少" + ChannelList(language, missing)
                           : "Not complete: without " + ChannelList(language, missing);
}

std::string NameProblemText(Language language, const NameCheck& check) {
  const bool zh = Chinese(language);
  switch (check.problem) {
    case NameProblem::kNone:
      break;
    case NameProblem::kEmpty:
      return zh ? "请输入布局名称" : "Give the layout a name";
    case NameProblem::kTooLong:
      // The limit counts bytes, and common Chinese characters take three each in UTF-8: 64 / 3
      // gives 21 whole ones.
      return zh ? "名称过长：最多64字节（约21个汉字）" : "The name is too long: at most 64 bytes";
    case NameProblem::kNotUtf8:
      return zh ? "名称不是有效的UTF-8文本" : "The name is not UTF-8 text";
    case NameProblem::kLeadingDot:
      return zh ? "名称不能以“.”开头" : "A name may not begin with '.'";
    case NameProblem::kOuterSpace:
      return zh ? "名称首尾不能是空格" : "A name may not begin or end with a space";
    case NameProblem::kTrailingDot:
      return zh ? "名称不能以“.”结尾" : "A name may not end with '.'";
    case NameProblem::kReserved:
      return zh ? "Windows将CON、PRN、AUX、NUL、COM1至COM9、LPT1至LPT9留作设备名，不能用作名称"
                : "Windows keeps CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 for its "
                  "devices: not a name";
    case NameProblem::kCharacter:
      // CharacterText reads the first byte of the character, so this case depends on
      // CheckLayoutName having filled it in, which it does for this problem alone.
      return zh ? "名称中不能有" + CharacterText(check.character) +
                      "：只能使用字母、数字、空格、“-”、“_”和“.”"
                : CharacterText(check.character) +
                      " may not be in a name: letters, digits, spaces, '-', '_' and '.' only";
  }
  return {};
}

std::string FailureText(Language language, std::string_view layout, const LayoutOutcome& outcome) {
  const bool zh = Chinese(language);
  // The failure decides which part of the outcome is read: the name check, the profile result or
  // the file fault. The others hold only defaults or results of earlier steps and must not be
  // worded here.
  switch (outcome.failure) {
    case LayoutFailure::kNone:
      break;
    case LayoutFailure::kNameRefused:
      return NameProblemText(language, outcome.name);
    case LayoutFailure::kNotFound:
      return zh ? "找不到" + Quoted(layout) : Quoted(layout) + " was not found";
    case LayoutFailure::kUnreadable:
      return (zh ? "无法读取" + Quoted(layout) + "：" : Quoted(layout) + " could not be read: ") +
             ProfileFaultText(language, outcome.profile.fault());
    case LayoutFailure::kMalformed:
      return FileFaultText(language, layout, outcome.file);
    case LayoutFailure::kNotWritten:
      return (zh ? "无法保存" + Quoted(layout) + "：" : Quoted(layout) + " could not be saved: ") +
             ProfileFaultText(language, outcome.profile.fault());
    case LayoutFailure::kNoDevice:
      return zh ? "设备无应答，请检查通讯" : "The device does not answer: check the line";
    case LayoutFailure::kUnknownResolution:
      return zh ? "设备报告的分辨率未知，无法检查参数范围"
                : "The device reports an unknown resolution: no bound can be checked";
    case LayoutFailure::kStoppedAnswering:
      return zh ? "设备停止应答，请检查通讯" : "The device stopped answering: check the line";
    case LayoutFailure::kCancelled:
      // This fits reading and comparing, which send no values to the device. A put-back may have
      // sent some before it was cancelled; RecalledText words that from its report.
      return zh ? "已取消，未作任何更改" : "Cancelled: nothing was changed";
  }
  return {};
}

std::string SavedText(Language language, std::string_view layout, const WallRead& read,
                      int seconds) {
  const bool zh = Chinese(language);
  // A place holds an input and an output window, hence the factor of two. Twelve channels in three
  // modes are 36 places and 72 windows; with one channel silent throughout, 33 places give 66
  // windows of 11 channels.
  const std::string windows = Number(2 * static_cast<long>(read.layout.Places().size()));
  const std::string channels = Number(static_cast<long>(read.layout.Channels().size()));
  std::string text = zh ? "已保存" + Quoted(layout) + "：" + channels + "个通道共" + windows +
                              "个窗口" + Took(language, seconds)
                        : "Saved " + Quoted(layout) + ": " + windows + " windows of " + channels +
                              " channels" + Took(language, seconds);
  // The layout is saved without these channels, so the success message has to name them, or the
  // operator would take the file for a complete one.
  if (!read.silent_channels.empty()) {
    const std::string silent = ChannelList(language, read.silent_channels);
    text += zh ? "；" + silent + "无应答，未包含在布局中"
               : "; " + silent + " did not answer and " +
                     (read.silent_channels.size() == 1 ? "is" : "are") + " not in it";
  }
  return text;
}

std::string ComparedText(Language language, std::string_view layout, const DeviceComparison& report,
                         int seconds) {
  const bool zh = Chinese(language);
  const long differing = static_cast<long>(report.comparison.differences.size());
  // The layout is the first side of the comparison, so these are places it holds and the device
  // did not give. Places that only the device has do not affect the verdict.
  const bool missing = !report.comparison.only_in_first.empty();
  // Both conditions are needed: without the second, a device whose channels stayed silent would be
  // said to hold the layout merely because no value could be compared.
  if (differing == 0 && !missing) {
    return (zh ? "设备与" + Quoted(layout) + "一致" : "The device holds " + Quoted(layout)) +
           Took(language, seconds);
  }
  std::string text = zh ? "设备与" + Quoted(layout) + "有" + Number(differing) + "个值不同"
                        : Number(differing) +
                              (differing == 1 ? " value differs" : " values differ") + " from " +
                              Quoted(layout);
  if (missing) text += zh ? "，部分通道未能比较" : "; some channels could not be compared";
  return text + (zh ? "，见列表" : ": see the list") + Took(language, seconds);
}

std::string ComparedLayoutsText(Language language, std::string_view first, std::string_view second,
                                const LayoutComparison& comparison) {
  const bool zh = Chinese(language);
  const std::string both =
      zh ? Quoted(first) + "与" + Quoted(second) : Quoted(first) + " and " + Quoted(second);
  if (comparison.Same()) return both + (zh ? "相同" : " are the same");
  const long differing = static_cast<long>(comparison.differences.size());
  // Places held by one side count together, whichever side it is; LayoutComparisonRows tells them
  // apart. The count of values may be 0 here while this one is not, since layouts can differ by
  // their places alone.
  const long alone =
      static_cast<long>(comparison.only_in_first.size() + comparison.only_in_second.size());
  std::string text =
      zh ? both + "有" + Number(differing) + "个值不同"
         : both + " differ in " + Number(differing) + (differing == 1 ? " value" : " values");
  if (alone > 0) {
    text += zh ? "，另有" + Number(alone) + "处只在其中一个布局中"
               : "; " + Number(alone) + (alone == 1 ? " place is" : " places are") +
                     " in one of them only";
  }
  return text;
}

std::string RecalledText(Language language, std::string_view layout, const RecallReport& report,
                         int seconds) {
  const bool zh = Chinese(language);
  // Counts the values in the report's sent list, not those refused. The sentences below depend on
  // it to tell whether the device was changed.
  const long sent = static_cast<long>(report.sent.size());
  const std::string values = Number(sent) + (zh ? "个值" : sent == 1 ? " value" : " values");
  // The two early ends come before the question whether the device holds the layout: the work
  // broke off, so what matters is how much had gone out. With nothing sent, the device is as it
  // was and there is no list to point to. The ends kNoDevice and kUnknownResolution have no branch
  // here; FailureText words them.
  if (report.end == WallEnd::kCancelled) {
    if (sent == 0) return zh ? "已取消，未发送任何值" : "Cancelled: nothing was sent";
    return zh ? "已取消，此前已发送" + values + "，见列表"
              : "Cancelled after " + values + " had been sent: see the list";
  }
  if (report.end == WallEnd::kStoppedAnswering) {
    if (sent == 0) {
      return zh ? "设备停止应答，未发送任何值" : "The device stopped answering: nothing was sent";
    }
    return zh ? "设备停止应答，此前已发送" + values + "，见列表"
              : "The device stopped answering after " + values + " had been sent: see the list";
  }
  if (report.HoldsLayout()) {
    // "Already" is said only if nothing was sent and nothing refused. A refused value shows that
    // the device differed from the layout at first, even if it agrees in the end.
    if (sent == 0 && report.refused.empty()) {
      return (zh ? "设备已与" + Quoted(layout) + "一致，未发送任何值"
                 : "The device holds " + Quoted(layout) + " already: nothing was sent") +
             Took(language, seconds);
    }
    return (zh ? "已发送" + values + "，设备现与" + Quoted(layout) + "一致"
               : "Sent " + values + "; the device now holds " + Quoted(layout)) +
           Took(language, seconds);
  }
  // What is left is a put-back that ran to its end without reaching the layout. The reasons are in
  // the rows of RecallRows: values refused, places missing or windows not read back.
  return (zh ? "已发送" + values + "，设备与" + Quoted(layout) + "仍不一致，见列表"
             : "Sent " + values + "; the device does not hold " + Quoted(layout) +
                   ": see the list") +
         Took(language, seconds);
}

std::vector<DifferenceRow> DeviceComparisonRows(Language language, const DeviceComparison& report) {
  std::vector<DifferenceRow> rows;
  // The rows on missing channels come first, as they explain why the values below may not be the
  // full picture.
  AddMissingRows(language, report.device, report.not_on_model, report.silent_channels,
                 report.comparison.only_in_first, rows);
  for (const ValueDifference& difference : report.comparison.differences) {
    // The note stays empty: the two values side by side already say what differs, the layout's
    // first and the device's second.
    rows.push_back(ValueRow(language, difference.place, difference.field, difference.first,
                            difference.second, {}));
  }
  return rows;
}

std::vector<DifferenceRow> LayoutComparisonRows(Language language, std::string_view first,
                                                std::string_view second,
                                                const LayoutComparison& comparison) {
  const bool zh = Chinese(language);
  // The lambda takes the layout's name as an argument because the two lists of places need the
  // same note with different names.
  const auto only_in = [&](std::string_view layout) {
    return zh ? "只在" + Quoted(layout) + "中" : "only in " + Quoted(layout);
  };
  std::vector<DifferenceRow> rows;
  for (const WallPlace place : comparison.only_in_first)
    rows.push_back(PlaceRow(language, place, only_in(first)));
  for (const WallPlace place : comparison.only_in_second)
    rows.push_back(PlaceRow(language, place, only_in(second)));
  for (const ValueDifference& difference : comparison.differences) {
    rows.push_back(ValueRow(language, difference.place, difference.field, difference.first,
                            difference.second, {}));
  }
  return rows;
}

std::vector<DifferenceRow> RecallRows(Language language, const RecallReport& report) {
  const bool zh = Chinese(language);
  std::vector<DifferenceRow> rows;
  // The rows go from what was done to what went wrong: values sent, values refused, places not
  // given, windows not read back, and last the values that came back different. A value can be in
  // the first group and again in the last.
  for (const SentValue& sent : report.sent) {
    // For a sent value the first number is the new one and the second the one the device held
    // before, so the operator can see what was overwritten.
    rows.push_back(ValueRow(language, sent.place, sent.field, sent.value, sent.before,
                            zh ? "已发送" : "sent"));
  }
  for (const RefusedValue& refused : report.refused) {
    // BoundText may be asked only for a value that breaks a bound, so the reason is tested first.
    // It needs the device's resolution, against which the value was checked.
    const std::string note =
        refused.why == Refusal::kOutOfBounds
            ? BoundText(language, refused.field, refused.value, report.device.resolution)
            : (zh ? "设备未确认" : "not acknowledged");
    rows.push_back(ValueRow(language, refused.place, refused.field, refused.value,
                            refused.device_value, note));
  }
  // The comparison made after sending is used here, so a place that could not be read in the end
  // is listed too.
  AddMissingRows(language, report.device, report.not_on_model, report.silent_channels,
                 report.after.only_in_first, rows);
  for (const WindowPlace& window : report.not_read_back) {
    DifferenceRow row = PlaceRow(language, window.place, zh ? "未能读回" : "not read back");
    // PlaceRow leaves the side empty, but here one window of the pair is meant. Cell 2 is the side
    // in the order that ValueRow sets; a change to that order must be made here as well.
    row[2] = SideText(language, window.side);
    rows.push_back(std::move(row));
  }
  // A value the device acknowledged and yet does not hold.
  for (const ValueDifference& difference : report.after.differences) {
    // A refused value normally still differs after the sending and already has its row with the
    // reason. Place and field identify it; the value need not be compared, as a place has one
    // value for each field.
    const bool refused =
        std::any_of(report.refused.begin(), report.refused.end(), [&](const RefusedValue& value) {
          return value.place == difference.place && value.field == difference.field;
        });
    if (refused) continue;
    // Here the first value is the layout's and the second the one read back, unlike the rows of
    // sent values, whose second number is from before the sending.
    rows.push_back(ValueRow(language, difference.place, difference.field, difference.first,
                            difference.second, zh ? "读回的值不同" : "read back otherwise"));
  }
  return rows;
}

}  // namespace tarvik::wall_layouts::texts
