#include "programs/fast_mosaic_verbs.h"

#include <array>
#include <cstdio>
#include <random>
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
#include "remote/remote_control.h"

namespace tarvik {

using nlohmann::json;
using remote::Call;
using remote::Reply;
using remote::Verb;
namespace dialog_texts = fast_mosaic::texts;

namespace {

constexpr std::int64_t kIdleWatchMs = 3'600'000;

Reply BadValue(std::string message) {
  return Reply::Error(400, "bad-value", std::move(message));
}

// The dialog's message box, in both languages beside the reply's English message.
Reply Told(Reply reply, const Bilingual& text) {
  reply.message = std::string(text.english);
  reply.detail["message_en"] = std::string(text.english);
  reply.detail["message_zh"] = std::string(text.chinese);
  return reply;
}

std::optional<std::string_view> UnknownField(const json& fields,
                                             std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : fields.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) return key;
  }
  return std::nullopt;
}

// A box as typed, or a whole number written out.
std::optional<std::string> BoxText(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  return std::nullopt;
}

std::string NewHoldId(std::uint64_t made) {
  std::random_device random;
  char id[40];
  std::snprintf(id, sizeof id, "%08x%08x-%llu", random(), random(),
                static_cast<unsigned long long>(made));
  return id;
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

FastMosaicVerbs::~FastMosaicVerbs() {
  Stop();
}

Reply FastMosaicVerbs::Run(const Call& call) {
  if (call.verb == Verb::FastMosaicTexts) {
    const DeviceSummary summary = session_.presenter().Summary();
    Reply reply;
    reply.detail = FastMosaicTextsJson(summary.output_width > 0
                                           ? Resolution{summary.output_width, summary.output_height}
                                           : SpliceDevice{}.resolution);
    return reply;
  }
  if (call.verb == Verb::FastMosaicHold && !call.fields.contains("hold")) return Take(call);
  if (call.verb == Verb::FastMosaicHold || call.verb == Verb::FastMosaicRelease ||
      call.verb == Verb::FastMosaicDetect) {
    if (const auto unknown = UnknownField(call.fields, {"hold"})) {
      return Reply::Error(400, "unknown-field", "unknown field \"" + std::string(*unknown) + "\"");
    }
  }
  if (call.verb == Verb::FastMosaicHold) {
    std::lock_guard lock(mutex_);
    if (std::optional<Reply> refusal = Refusal(call.fields)) return std::move(*refusal);
    hold_->until_ms = clock_.NowMilliseconds() + kLeaseMs;
    Reply reply;
    reply.detail = {{"hold", hold_->id}, {"lease_ms", kLeaseMs}, {"renew_ms", kRenewMs}};
    return reply;
  }
  if (call.verb == Verb::FastMosaicRelease) {
    std::lock_guard exchanging(exchanging_);
    std::lock_guard lock(mutex_);
    if (std::optional<Reply> refusal = Refusal(call.fields)) return std::move(*refusal);
    hold_.reset();
    Reply reply;
    reply.message = "the line is given back";
    return reply;
  }
  return Exchange(call);
}

std::optional<Reply> FastMosaicVerbs::Refusal(const json& fields) const {
  const auto named = fields.find("hold");
  if (named == fields.end() || !named->is_string()) {
    return BadValue("the body needs the field \"hold\": the text the hold's answer gave");
  }
  if (hold_ && hold_->id == named->get_ref<const std::string&>()) return std::nullopt;
  if (hold_) return remote::LineHeld(LineHolder::FastMosaic, hold_->client);
  return Reply::Error(409, "hold-ended",
                      "this Fast Mosaic no longer holds the line: open it again");
}

Reply FastMosaicVerbs::Take(const Call& call) {
  if (const auto unknown = UnknownField(call.fields, {})) {
    return Reply::Error(400, "unknown-field", "unknown field \"" + std::string(*unknown) + "\"");
  }
  const std::string client = call.client.empty() ? std::string("remote") : call.client;
  std::unique_lock lock(mutex_);
  if (hold_) return remote::LineHeld(LineHolder::FastMosaic, hold_->client);
  if (std::optional<Reply> refusal = remote::LineRefusal(session_)) return std::move(*refusal);
  if (!session_.WorkersRunning() || !session_.link_up()) {
    return Reply::Error(503, "link-down", "not connected: Fast Mosaic needs the device");
  }
  LineLease line = session_.ClaimLine(LineHolder::FastMosaic, client);
  if (!line) {
    return remote::LineHeld(line.held_by().value_or(LineHolder::FastMosaic),
                            session_.HolderPlace());
  }
  Hold hold{
      NewHoldId(++holds_made_), client, std::move(line), clock_.NowMilliseconds() + kLeaseMs, {}};
  lock.unlock();
  // Only once the worker's exchange under way has ended is the line the page's.
  hold.line.Ready();
  lock.lock();
  Reply reply;
  reply.detail = {{"hold", hold.id}, {"lease_ms", kLeaseMs}, {"renew_ms", kRenewMs}};
  hold_ = std::move(hold);
  lock.unlock();
  taken_.Notify();
  return reply;
}

Reply FastMosaicVerbs::Exchange(const Call& call) {
  std::unique_lock exchanging(exchanging_, std::try_to_lock);
  // The dialog takes no input while it exchanges.
  if (!exchanging)
    return Reply::Error(409, "exchanging", "Fast Mosaic is exchanging with the device");
  std::optional<Link> held;
  {
    std::lock_guard lock(mutex_);
    if (std::optional<Reply> refusal = Refusal(call.fields)) return std::move(*refusal);
    hold_->until_ms = clock_.NowMilliseconds() + kLeaseMs;
    held.emplace(hold_->line.link());
  }
  const Link& link = *held;
  const auto run = [&]() -> Reply {
    switch (call.verb) {
      case Verb::FastMosaicDetect:
        return Detect(link);
      case Verb::FastMosaicMode:
        return Mode(link, call.fields);
      default:
        break;
    }
    return Set(link, call.fields);
  };
  Reply reply = run();
  // A line that hung up under the exchange is brought back as the dialog's is, and the exchange
  // runs once more on it.
  if (link.recovery != nullptr && link.recovery->LineDown() &&
      link.recovery->BringBack(ending_.get_token())) {
    reply = run();
  }
  std::lock_guard lock(mutex_);
  // The exchange counts as the page's sign of life.
  if (hold_) hold_->until_ms = clock_.NowMilliseconds() + kLeaseMs;
  return reply;
}

Reply FastMosaicVerbs::Detect(const Link& link) {
  const std::optional<DetectedDevice> detected = DetectDevice(link, ending_.get_token());
  if (!detected) return Told(Reply::Error(504, "no-reply", ""), splice_texts::kDetectFailed);
  SpliceDevice device;
  {
    std::lock_guard lock(mutex_);
    if (!hold_) return Reply::Error(409, "hold-ended", "the hold ended during Detect");
    hold_->device.Apply(*detected);
    device = hold_->device;
  }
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

Reply FastMosaicVerbs::Mode(const Link& link, const json& fields) {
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
  {
    std::lock_guard lock(mutex_);
    if (hold_) hold_->device.mosaic_mode = static_cast<std::uint8_t>(std::get<int>(mode));
  }
  Reply reply = Told(Reply{}, dialog_texts::kModeSet);
  reply.detail["mosaic_mode"] = std::get<int>(mode);
  return reply;
}

Reply FastMosaicVerbs::Set(const Link& link, const json& fields) {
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
  SpliceDevice device;
  {
    std::lock_guard lock(mutex_);
    device = hold_->device;
  }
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
    if (reply.ok() && answer.status != 200) {
      reply = Reply::Error(answer.status, std::string(answer.code), "");
      if (const std::optional<Bilingual> message = MessageOf(outcome))
        reply = Told(reply, *message);
      if (outcome == SpliceSetOutcome::NotDetected) reply.message = "Detect the device first";
    }
  }
  reply.detail["fields"] = std::move(told);
  return reply;
}

void FastMosaicVerbs::ReleaseExpired() {
  std::lock_guard exchanging(exchanging_);
  std::lock_guard lock(mutex_);
  if (hold_ && clock_.NowMilliseconds() >= hold_->until_ms) hold_.reset();
}

void FastMosaicVerbs::Watch(std::stop_token stop) {
  std::uint64_t seen = taken_.Count();
  while (!stop.stop_requested()) {
    std::int64_t sleep_ms = kIdleWatchMs;
    {
      std::lock_guard lock(mutex_);
      if (hold_) sleep_ms = std::max<std::int64_t>(1, hold_->until_ms - clock_.NowMilliseconds());
    }
    seen = taken_.WaitPast(seen, clock_, sleep_ms, stop);
    ReleaseExpired();
  }
}

void FastMosaicVerbs::StartWatching() {
  if (!watcher_.joinable()) watcher_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
}

void FastMosaicVerbs::Stop() {
  ending_.request_stop();
  if (watcher_.joinable()) {
    watcher_.request_stop();
    watcher_.join();
  }
  std::lock_guard exchanging(exchanging_);
  std::lock_guard lock(mutex_);
  hold_.reset();
}

}  // namespace tarvik
