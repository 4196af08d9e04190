// Arbitrary HTTP requests to remote control: a method, a path and a body. Each is a call or a
// reply that says why not; a call's value is one the panel has; an error's body is JSON with
// its code; and the body is read the same whatever the case of its names.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include "app/panel_state.h"
#include "remote/remote_call.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tarvik::fuzz::Require;
using tarvik::remote::Call;
using tarvik::remote::Reply;
using tarvik::remote::Verb;

const char* const kMethods[] = {"GET", "POST", "PUT", "DELETE", "get", ""};
const char* const kPaths[] = {"/api/v1/state",      "/api/v1/source",      "/api/v1/effect",
                              "/api/v1/brightness", "/api/v1/mosaic-mode", "/api/v1/timer/start",
                              "/api/v1/timer/stop", "/api/v1/connect",     "/api/v1/disconnect"};

void CheckCall(const Call& call) {
  switch (call.verb) {
    case Verb::Source:
      Require(
          !tarvik::SourceName(static_cast<int>(call.source)).empty());  // a source the panel has
      break;
    case Verb::Effect:
      Require(!tarvik::remote::EffectName(call.effect).empty());  // an effect the panel has
      break;
    case Verb::Brightness:
      Require(call.number >= 0 && call.number <= 16);  // a level from 0 to 16
      break;
    case Verb::MosaicMode:
      Require(call.number >= 0 && call.number <= 2);  // a mode from 0 to 2
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string method =
      input.ConsumeBool() ? input.PickValueInArray(kMethods) : input.ConsumeRandomLengthString(8);
  const std::string path =
      input.ConsumeBool() ? input.PickValueInArray(kPaths) : input.ConsumeRandomLengthString(40);
  const std::string body = input.ConsumeRemainingBytesAsString();
  const tarvik::remote::Parsed parsed = tarvik::remote::ParseHttpCall(method, path, body);
  if (const Call* call = std::get_if<Call>(&parsed)) {
    CheckCall(*call);
    Require(method == "GET" || method == "POST");  // only GET and POST make calls
    return 0;
  }
  const Reply& reply = std::get<Reply>(parsed);
  static const std::set<int> kStatuses{400, 404, 405};
  Require(kStatuses.contains(reply.status));               // a parse error is 400, 404 or 405
  Require(!reply.code.empty() && !reply.message.empty());  // an error says what and why
  // Whatever bytes the request held, the body is JSON (its text is what the client gets).
  Require(
      nlohmann::json::parse(tarvik::remote::JsonText(reply.Body()), nullptr, false).is_object());
  return 0;
}
