/*
 * Answers the browser's Mosaic Setup requests. Run checks the body's field names, passes hold,
 * release and mode on, and for the channel verbs builds a Request from the body's channel and mode
 * and the opening taken from the panel. Read and set reach the device through the browser's hold
 * or a lease taken for one exchange, while save and file work on the profile. Windows read or
 * loaded are kept by mode and channel, and a later set is judged beside them. running_ is taken
 * before the line, and applied_mutex_ is held only around the map, not during an exchange.
 */
#include "programs/mosaic_verbs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "mosaic/geometry_bounds.h"
#include "mosaic/geometry_commands.h"
#include "mosaic/geometry_settings.h"
#include "mosaic/mosaic_setup_opening.h"
#include "mosaic/mosaic_setup_texts.h"
#include "platform/decimal_text.h"
#include "programs/splice_verb.h"
#include "programs/verb_body.h"
#include "remote/remote_control.h"

namespace tarvik {

using nlohmann::json;
using remote::Reply;
using remote::Verb;
namespace setup_texts = mosaic_setup::texts;

namespace {

// By GeometryField.
constexpr std::array<std::string_view, kGeometryFields> kFieldNames{
    "input-width",  "input-height",  "input-hstart",  "input-vstart",
    "output-width", "output-height", "output-hstart", "output-vstart",
};
// Modes are 0, 1 and 2; Run and Switch both give this as the largest they accept.
constexpr int kLargestMode = 2;

// Stands for an absent field as well as one of the wrong kind or range, so a client meets the same
// code for each.
Reply BadValue(std::string message) {
  return Reply::Error(400, "bad-value", std::move(message));
}

// The information line's text in both languages, beside the reply's English message.
Reply WithInfo(Reply reply, const Bilingual& info) {
  // The message is replaced, not added to, so callers build the error with an empty one and let
  // the text supply it.
  reply.message = std::string(info.In(Language::English));
  reply.detail["info_en"] = std::string(info.In(Language::English));
  reply.detail["info_zh"] = std::string(info.In(Language::Chinese));
  return reply;
}

// Turns an exchange that failed into an HTTP status: silence is 504, a busy device 503, an answer
// that cannot be used 502. The caller passes the text, as a failed read and a failed set are
// worded differently.
Reply FailedExchange(GeometryOutcome outcome, const Bilingual& info) {
  switch (outcome) {
    case GeometryOutcome::NotAnswered:
      return WithInfo(Reply::Error(504, "no-reply", ""), info);
    case GeometryOutcome::Busy: {
      Reply reply = WithInfo(Reply::Error(503, "device-busy", ""), info);
      // Only the busy answer carries a waiting time, one second; the other failures leave it
      // unset.
      reply.retry_after_s = 1;
      return reply;
    }
    case GeometryOutcome::WrongEcho:
    case GeometryOutcome::BadCheck:
    // ReadOn and Set both test for Done before they call, so it is not expected here; if passed,
    // it would be answered 502 as a wrong echo is.
    case GeometryOutcome::Done:
      break;
  }
  return WithInfo(Reply::Error(502, "bad-reply", ""), info);
}

// Adds the two windows beside whatever detail the reply already has, so read, set, save and file
// all answer them in one form.
void PutWindows(Reply& reply, const ChannelGeometry& windows) {
  reply.detail["input"] = WindowJson(windows.input);
  reply.detail["output"] = WindowJson(windows.output);
}

}  // namespace

// The enum's value is the index, so the table must keep the order of GeometryField and the field
// must lie below kGeometryFields. Index 2, for example, gives "input-hstart". Set makes the same
// step backwards.
std::string_view FieldName(GeometryField field) {
  return kFieldNames[static_cast<std::size_t>(field)];
}

json WindowJson(const WindowGeometry& window) {
  return {{"width", window.width},
          {"height", window.height},
          {"hstart", window.hstart},
          {"vstart", window.vstart}};
}

// The checked part of a body that the four channel verbs share. It lives on Run's stack for the
// whole call, so handlers and their lambdas take it by reference.
struct MosaicVerbs::Request {
  GeometryTarget target;
  MosaicSetupOpening opening;
};

// The order of the checks decides which error is seen: unknown fields first, then the hold verbs,
// which need no channel, then channel and mode, then the connection, and last the device's own
// channel limit. A misspelt field is thus a 400 even with no device connected.
Reply MosaicVerbs::Run(const remote::Call& call) {
  const Verb verb = call.verb;
  const json& fields = call.fields;
  // Leaves before the field lists below, so the body's fields are judged by CalculateSplice alone.
  if (verb == Verb::SpliceCalculate) return CalculateSplice(fields, session_.presenter().Summary());
  static constexpr std::string_view kHoldFields[] = {"hold"};
  static constexpr std::string_view kSwitchFields[] = {"hold", "mode"};
  static constexpr std::string_view kReadFields[] = {"channel", "mode", "hold"};
  static constexpr std::string_view kSetFields[] = {"channel", "mode", "field", "value", "hold"};
  static constexpr std::string_view kSaveFields[] = {"channel", "mode", "input", "output", "hold"};
  static constexpr std::string_view kFileFields[] = {"channel", "mode", "accept_resolution"};
  // Tells only that the field is there; whether it names the current hold is left to hold_.
  const bool names_hold = fields.contains("hold");
  // Read's list is the starting value, and the other verbs replace it below.
  std::span<const std::string_view> known = kReadFields;
  // Without "hold" the list is empty, so a take accepts an empty body only: {"mode":1} is refused
  // as an unknown field. With "hold" the request is a renewal and that one field is allowed.
  if (verb == Verb::MosaicHold)
    known = names_hold ? std::span<const std::string_view>(kHoldFields)
                       : std::span<const std::string_view>();
  if (verb == Verb::MosaicRelease) known = kHoldFields;
  if (verb == Verb::MosaicSwitch) known = kSwitchFields;
  if (verb == Verb::MosaicSet) known = kSetFields;
  if (verb == Verb::MosaicSave) known = kSaveFields;
  if (verb == Verb::MosaicFile) known = kFileFields;
  if (const auto unknown = UnknownField(fields, known)) {
    return Reply::Error(400, "unknown-field", "unknown field \"" + std::string(*unknown) + "\"");
  }
  if (verb == Verb::MosaicHold) return names_hold ? hold_.Renew(fields) : hold_.Take(call.client);
  if (verb == Verb::MosaicRelease) return hold_.Release(fields);
  if (verb == Verb::MosaicSwitch) return Switch(fields);
  if (verb == Verb::MosaicSave) {
    // A save needs no line, but while a browser holds Mosaic Setup the channel's values are its.
    std::optional<Reply> refusal = names_hold ? hold_.Check(fields) : hold_.HeldRefusal();
    if (refusal) return std::move(*refusal);
  }
  Request request;
  // Each row carries the address its number goes to, so channel and mode share the same checks.
  // Channel comes first, so a body lacking both is told of the channel.
  for (const auto& [name, smallest, largest, into] :
       {std::tuple{"channel", 1, kMosaicSetupChannels, &request.target.channel},
        std::tuple{"mode", 0, kLargestMode, &request.target.mode}}) {
    const auto found = fields.find(name);
    if (found == fields.end())
      return BadValue(std::string("the body needs the field \"") + name + '"');
    auto number = remote::WholeNumber(*found, name, smallest, largest);
    if (auto* reply = std::get_if<Reply>(&number)) return std::move(*reply);
    *into = std::get<int>(number);
  }
  // The channel limit and the resolution both come from the opening, so save and file are refused
  // without it too, though neither uses the line.
  const std::optional<MosaicSetupOpening> opening =
      OpeningFromPanel(session_.presenter().Summary());
  if (!opening) {
    return Reply::Error(503, "link-down",
                        "not connected: Mosaic Setup needs the device's resolution");
  }
  request.opening = *opening;
  // The loop above checked only against the largest count of all devices. Where four channels are
  // offered, channel 7 passes there and is refused here.
  if (const int offered = ChannelsOffered(*opening); request.target.channel > offered) {
    return BadValue("this device has Out1 to Out" + std::to_string(offered));
  }
  switch (verb) {
    case Verb::MosaicRead:
      return Read(request, fields);
    case Verb::MosaicSet:
      return Set(request, fields);
    case Verb::MosaicSave:
      return Save(request, fields);
    case Verb::MosaicFile:
      return Load(request, fields);
    default:
      break;
  }
  return Reply::Error(404, "not-found", "no such resource");
}

// Returns a copy, so the caller can judge by it after the lock is gone. A mode and channel not yet
// kept gets a default entry, and a set before any read is judged beside that.
AppliedGeometry MosaicVerbs::Applied(const Request& request) {
  std::lock_guard lock(applied_mutex_);
  return applied_[{request.target.mode, request.target.channel}];
}

namespace {

// Why the line cannot be taken for an exchange now, or the lease that holds it.
std::variant<LineLease, Reply> TakeForExchange(LinkSession& session) {
  // The general refusal comes first, then the state of the link, and only then is the lease taken,
  // so a refused request leaves the line alone.
  if (std::optional<Reply> refusal = remote::LineRefusal(session)) return std::move(*refusal);
  if (!session.WorkersRunning() || !session.link_up()) {
    return Reply::Error(503, "link-down", "not connected: Mosaic Setup needs the device");
  }
  LineLease lease = session.TakeLine(LineHolder::MosaicSetup);
  // Another thread may take the line after the checks above, so the lease is tested as well. That
  // holder may already be gone when asked for, and then Mosaic Setup is named.
  if (!lease) return remote::LineHeld(session.LineHolderNow().value_or(LineHolder::MosaicSetup));
  return lease;
}

}  // namespace

Reply MosaicVerbs::OnLine(const json& fields, const std::function<Reply(const Link&)>& exchange) {
  if (fields.contains("hold")) {
    // The stop token is dropped here so that an exchange has the same form on the hold and on a
    // lease of its own.
    return hold_.Exchange(fields,
                          [&](const Link& link, std::stop_token) { return exchange(link); });
  }
  auto taken = TakeForExchange(session_);
  if (auto* refusal = std::get_if<Reply>(&taken)) return std::move(*refusal);
  // The variant owns the lease until this function returns, which keeps the line held for the
  // whole exchange.
  return exchange(std::get<LineLease>(taken).link());
}

// The mode is judged before the hold, so a bad mode gets the same answer whoever asks. Nothing in
// applied_ changes, as its entries are kept apart by mode.
Reply MosaicVerbs::Switch(const json& fields) {
  const auto given = fields.find("mode");
  if (given == fields.end()) return BadValue("the body needs the field \"mode\"");
  auto mode = remote::WholeNumber(*given, "mode", 0, kLargestMode);
  if (auto* refusal = std::get_if<Reply>(&mode)) return std::move(*refusal);
  // Only a page holding the line switches it here; anyone else presses the panel's buttons.
  if (!fields.contains("hold")) return BadValue("the body needs the field \"hold\"");
  return hold_.Exchange(fields, [&](const Link& link, std::stop_token) {
    if (!SendMosaicMode(link, std::get<int>(mode))) {
      return WithInfo(Reply::Error(504, "no-reply", ""), setup_texts::kReadFailed);
    }
    Reply reply;
    reply.detail["mosaic_mode"] = std::get<int>(mode);
    return reply;
  });
}

Reply MosaicVerbs::Read(const Request& request, const json& fields) {
  // Tried, not waited for, so a second request is answered at once instead of blocking its thread
  // for a whole exchange.
  std::unique_lock running(running_, std::try_to_lock);
  if (!running) return remote::LineHeld(LineHolder::MosaicSetup);
  return OnLine(fields, [&](const Link& link) { return ReadOn(link, request); });
}

Reply MosaicVerbs::ReadOn(const Link& link, const Request& request) {
  ChannelGeometry windows;
  // Refresh's rule: the output window only once the input window was read, and nothing kept
  // unless both were.
  for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
    const WindowRead read = ReadWindow(link, side, request.target);
    if (read.outcome != GeometryOutcome::Done) {
      Reply reply = FailedExchange(read.outcome, setup_texts::kReadFailed);
      // Tells the page which window failed. With "output" the input window had been read, but it
      // is dropped as well.
      reply.detail["side"] = side == WindowSide::Input ? "input" : "output";
      return reply;
    }
    windows.window(side) = read.window;
  }
  {
    // Locked only after both exchanges are over. Both windows are replaced under the one lock, so
    // Applied cannot return a new input window beside an old output window.
    std::lock_guard lock(applied_mutex_);
    AppliedGeometry& applied = applied_[{request.target.mode, request.target.channel}];
    applied.ReplaceWindow(WindowSide::Input, windows.input);
    applied.ReplaceWindow(WindowSide::Output, windows.output);
  }
  Reply reply = WithInfo(Reply{}, setup_texts::kReadSucceeded);
  PutWindows(reply, windows);
  // The resolution, limits and channel count come from the opening Run took, not from the exchange
  // just made.
  const Resolution resolution = request.opening.resolution;
  reply.detail["resolution"] = {{"width", resolution.width}, {"height", resolution.height}};
  reply.detail["corner"] = setup_texts::CornerText(resolution);
  reply.detail["sum_limits"] = setup_texts::SumLimitTexts(resolution);
  reply.detail["channels"] = ChannelsOffered(request.opening);
  return reply;
}

Reply MosaicVerbs::Set(const Request& request, const json& fields) {
  const auto named = fields.find("field");
  // Null when the field is absent or no string; get_ref would throw on another type. The search is
  // skipped then, and an unknown name ends in the same refusal.
  const auto* name =
      named != fields.end() && named->is_string() ? &named->get_ref<const std::string&>() : nullptr;
  const auto* at = name ? std::find(kFieldNames.begin(), kFieldNames.end(), *name) : nullptr;
  if (at == nullptr || at == kFieldNames.end()) {
    return BadValue(
        "field must be one of input-width, input-height, input-hstart, input-vstart, "
        "output-width, output-height, output-hstart, output-vstart");
  }
  // The position in the table is the enum's value: "output-width" stands at index 4 and becomes
  // the field numbered 4.
  const auto field = static_cast<GeometryField>(at - kFieldNames.begin());
  const auto given = fields.find("value");
  const std::optional<std::string> text = given != fields.end() ? BoxText(*given) : std::nullopt;
  // A value absent or of another kind makes the body malformed, a 400. A text that can be read but
  // is empty or out of range is a 422 below.
  if (!text) return BadValue("value must be the text typed or a whole number");

  // The dialog's Saving: judged before anything is sent, beside the channel's windows as no
  // read or set under way can change them meanwhile.
  std::unique_lock running(running_, std::try_to_lock);
  if (!running) return remote::LineHeld(LineHolder::MosaicSetup);
  const AppliedGeometry applied = Applied(request);
  const TextValidation validation =
      ValidateGeometryText(field, *text, request.opening.resolution, applied);
  if (validation.verdict == TextVerdict::Empty) {
    return WithInfo(Reply::Error(422, "value-invalid", ""), setup_texts::kValueEmpty);
  }
  if (validation.verdict == TextVerdict::OutOfRange) {
    return WithInfo(Reply::Error(422, "out-of-range", ""), setup_texts::kValueOutOfRange);
  }

  // Stays empty when the lambda never ran, and then OnLine's reply says why. Once it ran, that
  // reply is only a blank one and the outcome decides.
  std::optional<GeometryOutcome> outcome;
  Reply refused = OnLine(fields, [&](const Link& link) {
    outcome = SetGeometryValue(link, request.target, field, validation.value);
    return Reply{};
  });
  if (!outcome) return refused;
  // Returns before the kept windows are touched, so a value the device did not accept does not
  // count in later sums.
  if (*outcome != GeometryOutcome::Done) return FailedExchange(*outcome, setup_texts::kSetFailed);

  ChannelGeometry windows;
  {
    std::lock_guard lock(applied_mutex_);
    AppliedGeometry& kept = applied_[{request.target.mode, request.target.channel}];
    kept.Accept(field, validation.value);
    windows = kept.windows();
  }
  Reply reply;
  // Names the converted number that was sent, which need not look like the text typed.
  reply.message = "the device took " + std::string(*name) + " " + std::to_string(validation.value);
  reply.detail["field"] = *name;
  reply.detail["value"] = validation.value;
  PutWindows(reply, windows);
  return reply;
}

Reply MosaicVerbs::Save(const Request& request, const json& fields) {
  // As the dialog's Save: the eight boxes as they stand, converted, no bound applied.
  ChannelGeometry boxes;
  for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
    const char* name = side == WindowSide::Input ? "input" : "output";
    const auto found = fields.find(name);
    // The array must have exactly four values, since the loop below reads it by the index of the
    // side's fields.
    if (found == fields.end() || !found->is_array() || found->size() != 4) {
      return BadValue(std::string(name) + " must be its window's four values: width, height, " +
                      "horizontal start, vertical start");
    }
    const std::array members = FieldsOf(side);
    for (std::size_t k = 0; k < members.size(); ++k) {
      const std::optional<std::string> text = BoxText((*found)[k]);
      if (!text) return BadValue(std::string(name) + " holds texts or whole numbers");
      // All eight values are converted before the profile is written, so a body refused halfway
      // saves nothing.
      SetValue(boxes, members[k], DecimalValue(*text));
    }
  }
  // The resolution's index goes along with the boxes. The windows kept in applied_ stay as they
  // were: saving does not make a value count as taken by the device.
  if (!SaveChannel(profile_, request.target.mode, request.target.channel,
                   request.opening.resolution_index, boxes)) {
    return WithInfo(Reply::Error(500, "save-failed", ""), setup_texts::kSaveFailed);
  }
  Reply reply;
  // Only the file's name goes to the browser, not its folder.
  reply.message = "saved in " + profile_.path().filename().string();
  PutWindows(reply, boxes);
  return reply;
}

Reply MosaicVerbs::Load(const Request& request, const json& fields) {
  bool accept_resolution = false;
  if (const auto found = fields.find("accept_resolution"); found != fields.end()) {
    if (!found->is_boolean()) return BadValue("accept_resolution must be true or false");
    accept_resolution = found->get<bool>();
  }
  const int saved = SavedResolutionIndex(profile_);
  // With index 3 saved and 5 on the device, the first request gets 409 and changes nothing;
  // repeated with accept_resolution true, it loads. When the two agree the flag has no effect.
  if (saved != request.opening.resolution_index && !accept_resolution) {
    // The dialog asks before it loads: the page asks the same and, on yes, asks again with
    // accept_resolution.
    Reply reply = Reply::Error(409, "resolution-differs",
                               "the file was saved at another resolution: send accept_resolution");
    for (const Language language : {Language::English, Language::Chinese}) {
      const setup_texts::Question question =
          setup_texts::FileSourceQuestion(language, request.opening.resolution_index, saved);
      // Gives the keys caption_en, question_en, caption_zh and question_zh.
      const std::string suffix = language == Language::English ? "_en" : "_zh";
      reply.detail["caption" + suffix] = question.caption;
      reply.detail["question" + suffix] = question.text;
    }
    return reply;
  }
  const ChannelTexts texts =
      LoadChannelTexts(profile_, request.target.mode, request.target.channel);
  ChannelGeometry loaded;
  for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
    const WindowTexts& window = side == WindowSide::Input ? texts.input : texts.output;
    const std::array members = FieldsOf(side);
    for (std::size_t k = 0; k < members.size(); ++k)
      SetValue(loaded, members[k], DecimalValue(window[k]));
  }
  {
    // Nothing is sent to the device here, yet the loaded windows become those a later set is
    // judged beside.
    std::lock_guard lock(applied_mutex_);
    AppliedGeometry& applied = applied_[{request.target.mode, request.target.channel}];
    applied.ReplaceWindow(WindowSide::Input, loaded.input);
    applied.ReplaceWindow(WindowSide::Output, loaded.output);
  }
  Reply reply;
  PutWindows(reply, loaded);
  // The boxes show the file's texts as they stand, as the dialog's do.
  reply.detail["input_texts"] = texts.input;
  // "input" and "output" hold the converted numbers that later sets are judged by, these two the
  // texts they were converted from.
  reply.detail["output_texts"] = texts.output;
  return reply;
}

}  // namespace tarvik
