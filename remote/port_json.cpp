/*
 * Turns a port list into one JSON object that also carries the connection group's words in both
 * languages, put together anew on each call.
 */
#include "remote/port_json.h"

#include "app/main_window_ids.h"
#include "app/main_window_texts.h"
#include "app/port_texts.h"
#include "remote/bilingual_json.h"

namespace tarvik::remote {

nlohmann::json PortsJson(const std::vector<SerialPortEntry>& ports) {
  // An explicit array, so that no ports give [] and not the null of a default json.
  nlohmann::json list = nlohmann::json::array();
  for (const SerialPortEntry& port : ports) {
    // Each inner pair starts with a string, which makes the library build an object here and not
    // an array.
    list.push_back({{"path", port.path},
                    {"com", ComPortName(port.path)},
                    {"maker", port.maker},
                    {"model", port.model},
                    {"serial_number", port.serial_number},
                    {"description",
                     {{"zh", port_texts::PortDescription(port, Language::Chinese)},
                      {"en", port_texts::PortDescription(port, Language::English)}}}});
  }
  namespace ids = main_window;
  // Most texts are looked up by control id, null where a control has none; the last two are passed
  // directly as bilingual texts.
  return {{"ports", std::move(list)},
          {"texts",
           {{"group", WindowTextJson(ids::kConnectGroup)},
            {"port", WindowTextJson(ids::kPortLabel)},
            {"connect", WindowTextJson(ids::kConnectButton)},
            {"disconnect", WindowTextJson(ids::kDisconnectButton)},
            {"device_id", WindowTextJson(ids::kDeviceIdGroup)},
            {"set_id", WindowTextJson(ids::kSetIdButton)},
            {"auto_connect", WindowTextJson(ids::kAutoConnectBox)},
            {"start_timer", WindowTextJson(ids::kStartTimerBox)},
            {"set_id_question", BothLanguages(texts::kSetIdQuestion)},
            {"port_closed", BothLanguages(texts::kSetIdPortClosed)}}}};
}

}  // namespace tarvik::remote
