/*
 * Answers the browser page's Fast Mosaic calls, from the dialog's words to the settings sent to
 * the device. Run sorts them: the words need no hold, the hold's own calls go to hold_, and the
 * rest run inside an exchange of hold_, which hands them the line. Detect records what it found in
 * device_ and whose hold it was in detected_by_. Mode updates that record and Set reads it through
 * DeviceOf, so one hold's detection does not count for another.
 */
#include "programs/fast_mosaic_verbs.h"

#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include "fastmosaic/fast_mosaic_texts.h"
#include "fastmosaic/field_values.h"
#include "fastmosaic/splice_commands.h"
#include "fastmosaic/splice_texts.h"
#include "mosaic/geometry_texts.h"
#include "programs/fast_mosaic_texts_json.h"
#include "programs/mosaic_verbs.h"
#include "programs/verb_body.h"
#include "remote/remote_control.h"

namespace tarvik {

using nlohmann::json;
using remote::Call;
using remote::Reply;
using remote::Verb;
namespace dialog_texts = fast_mosaic::texts;

namespace {

Reply BadValue(std::string message) {
  return Reply::Error(400, "bad-value", std::move(message));
}

// The dialog's message box, in both languages beside the reply's English message.
Reply Told(Reply reply, const Bilingual& text) {
  // Replaces any message the reply had, which is why callers pass an empty one; status and code
  // stay as they were.
  reply.message = std::string(text.english);
  reply.detail["message_en"] = std::string(text.english);
  reply.detail["message_zh"] = std::string(text.chinese);
  return reply;
}

// The reply of one Set button's field, as the dialog's message box would tell it.
struct FieldAnswer {
  std::string_view code;
  int status;
};
FieldAnswer AnswerOf(SpliceSetOutcome outcome) {
  switch (outcome) {
    case SpliceSetOutcome::Done:
      return {"ok", 200};
    case SpliceSetOutcome::OutOfRange:
      return {"out-of-range", 422};
    case SpliceSetOutcome::NotDetected:
      return {"not-detected", 409};
    case SpliceSetOutcome::NotAnswered:
      return {"no-reply", 504};
    case SpliceSetOutcome::Busy:
      break;
  }
  return {"device-busy", 503};
}

}  // namespace

Reply FastMosaicVerbs::Run(const Call& call) {
  if (call.verb == Verb::FastMosaicTexts) {
    const DeviceSummary summary = session_.presenter().Summary();
    Reply reply;
    reply.detail = FastMosaicTextsJson(summary.output_width > 0
                                           ? Resolution{summary.output_width, summary.output_height}
                                           : SpliceDevice{}.resolution);
    return reply;
  }
  if (call.verb == Verb::FastMosaicHold || call.verb == Verb::FastMosaicRelease ||
      call.verb == Verb::FastMosaicDetect) {
    // A hold call without the field "hold" asks for the line, and then any field at all is
    // refused. Mode and Set allow more fields and check their own.
    const bool taking = call.verb == Verb::FastMosaicHold && !call.fields.contains("hold");
    if (const auto unknown =
            taking ? UnknownField(call.fields, {}) : UnknownField(call.fields, {"hold"})) {
      return Reply::Error(400, "unknown-field", "unknown field \"" + std::string(*unknown) + "\"");
    }
  }
  if (call.verb == Verb::FastMosaicHold) {
    return call.fields.contains("hold") ? hold_.Renew(call.fields) : hold_.Take(call.client);
  }
  if (call.verb == Verb::FastMosaicRelease) return hold_.Release(call.fields);
  return hold_.Exchange(call.fields, [&](const Link& link, std::stop_token ending) -> Reply {
    // Both at and get_ref throw when the field is missing or is no string, so this relies on
    // Exchange having looked at the hold before calling the lambda.
    const std::string& hold = call.fields.at("hold").get_ref<const std::string&>();
    switch (call.verb) {
      case Verb::FastMosaicDetect:
        return Detect(link, hold, ending);
      case Verb::FastMosaicMode:
        return Mode(link, hold, call.fields);
      // Whatever is neither Detect nor Mode ends in Set below, so another verb routed here needs
      // its own case or it is read as a Set button.
      default:
        break;
    }
    return Set(link, hold, call.fields);
  });
}

SpliceDevice FastMosaicVerbs::DeviceOf(const std::string& hold) const {
  // The record is not cleared when a hold ends; this comparison alone hides it from the next one.
  return hold == detected_by_ ? device_ : SpliceDevice{};
}

Reply FastMosaicVerbs::Detect(const Link& link, const std::string& hold, std::stop_token ending) {
  const std::optional<DetectedDevice> detected = DetectDevice(link, ending);
  // Leaves before device_ and detected_by_ are touched, so a failed Detect keeps what an earlier
  // one found.
  if (!detected) return Told(Reply::Error(504, "no-reply", ""), splice_texts::kDetectFailed);
  // Must come before detected_by_ changes. The same hold detecting again builds on its earlier
  // record, while another starts from a default SpliceDevice; with the two lines swapped, the
  // former hold's device would be carried over.
  device_ = DeviceOf(hold);
  detected_by_ = hold;
  device_.Apply(*detected);
  const SpliceDevice& device = device_;
  Reply reply;
  reply.detail["resolution"] = {{"width", device.resolution.width},
                                {"height", device.resolution.height}};
  reply.detail["resolution_name"] = std::string(ResolutionName(detected->resolution_index));
  reply.detail["mosaic_mode"] = detected->mosaic_mode;
  reply.detail["outputs"] = device.max_outputs;
  reply.detail["model_row"] = detected->model_row ? json(*detected->model_row) : json(nullptr);
  reply.detail["preview_en"] = dialog_texts::PreviewCaption(Language::English, device.resolution);
  reply.detail["preview_zh"] = dialog_texts::PreviewCaption(Language::Chinese, device.resolution);
  return reply;
}

Reply FastMosaicVerbs::Mode(const Link& link, const std::string& hold, const json& fields) {
  if (const auto unknown = UnknownField(fields, {"hold", "mode"})) {
    return Reply::Error(400, "unknown-field", "unknown field \"" + std::string(*unknown) + "\"");
  }
  const auto given = fields.find("mode");
  if (given == fields.end()) return BadValue("the body needs the field \"mode\"");
  auto mode = remote::WholeNumber(*given, "mode", 0, kMosaicModes - 1);
  if (auto* refusal = std::get_if<Reply>(&mode)) return std::move(*refusal);
  if (!SetSpliceMode(link, std::get<int>(mode))) {
    return Told(Reply::Error(504, "no-reply", ""), geometry_texts::kNotAnswered);
  }
  // A hold may switch the mode without a Detect of its own; device_ is then no record of this hold
  // and is left alone.
  if (hold == detected_by_) device_.mosaic_mode = static_cast<std::uint8_t>(std::get<int>(mode));
  Reply reply = Told(Reply{}, dialog_texts::kModeSet);
  reply.detail["mosaic_mode"] = std::get<int>(mode);
  return reply;
}

Reply FastMosaicVerbs::Set(const Link& link, const std::string& hold, const json& fields) {
  if (const auto unknown =
          UnknownField(fields, {"hold", "side", "screen", "calculated", "adjusted"})) {
    return Reply::Error(400, "unknown-field", "unknown field \"" + std::string(*unknown) + "\"");
  }
  const auto side_found = fields.find("side");
  if (side_found == fields.end() || !side_found->is_string() ||
      (*side_found != "input" && *side_found != "output")) {
    return BadValue("side must be \"input\" or \"output\"");
  }
  const WindowSide side = *side_found == "input" ? WindowSide::Input : WindowSide::Output;
  // Without a Detect by this hold this is a default SpliceDevice, and its max_outputs bounds the
  // screen below. Screens count from 0: with 4 outputs, 0 to 3 are accepted.
  const SpliceDevice device = DeviceOf(hold);
  const auto screen_found = fields.find("screen");
  if (screen_found == fields.end()) return BadValue("the body needs the field \"screen\"");
  auto screen = remote::WholeNumber(*screen_found, "screen", 0, device.max_outputs - 1);
  if (auto* refusal = std::get_if<Reply>(&screen)) return std::move(*refusal);
  // Each field's value is its Calculated box plus its Adjusted box, as the dialog adds them.
  std::array<std::string, kGeometryFields> calculated;
  std::array<std::string, kGeometryFields> adjusted;
  for (auto [name, into] :
       {std::pair{"calculated", &calculated}, std::pair{"adjusted", &adjusted}}) {
    const auto found = fields.find(name);
    if (found == fields.end() || !found->is_array() || found->size() != kGeometryFields) {
      return BadValue(std::string(name) + " must be the eight boxes, input then output");
    }
    for (std::size_t k = 0; k < kGeometryFields; ++k) {
      const std::optional<std::string> text = BoxText((*found)[k]);
      if (!text) return BadValue(std::string(name) + " holds texts or whole numbers");
      (*into)[k] = *text;
    }
  }
  ChannelGeometry values;
  for (std::size_t k = 0; k < kGeometryFields; ++k) {
    // The place in the array becomes the GeometryField itself, so the page's order and the
    // enumerators' must agree. All eight values are worked out, though only one side's are sent.
    SetValue(values, static_cast<GeometryField>(k), FieldValue(calculated[k], adjusted[k]));
  }
  // As the dialog: every field of the window in turn, each told, whatever the one before did.
  Reply reply;
  json told = json::array();
  for (const GeometryField field : FieldsOf(side)) {
    const SpliceSetOutcome outcome =
        SetSpliceField(link, device, std::get<int>(screen), field, values);
    const FieldAnswer answer = AnswerOf(outcome);
    json one = {
        {"field", FieldName(field)}, {"value", ValueOf(values, field)}, {"code", answer.code}};
    if (const std::optional<Bilingual> message = MessageOf(outcome)) {
      one["message_en"] = std::string(message->english);
      one["message_zh"] = std::string(message->chinese);
    }
    told.push_back(std::move(one));
    // Only the first failure shapes the reply, since reply.ok() is false from then on. With Done,
    // OutOfRange and NotAnswered in turn, the reply is a 422 while the list holds all three codes.
    if (reply.ok() && answer.status != 200) {
      reply = Reply::Error(answer.status, std::string(answer.code), "");
      if (const std::optional<Bilingual> message = MessageOf(outcome))
        reply = Told(reply, *message);
      if (outcome == SpliceSetOutcome::NotDetected) reply.message = "Detect the device first";
    }
  }
  // Added last because a failure in the loop replaces the whole reply, detail included; success
  // and error both carry the list.
  reply.detail["fields"] = std::move(told);
  return reply;
}

}  // namespace tarvik
