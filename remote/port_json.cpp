#include "remote/port_json.h"

#include <algorithm>

#include "app/language_texts.h"
#include "app/main_window_ids.h"
#include "app/main_window_texts.h"
#include "app/port_texts.h"

namespace tarvik::remote {

namespace {

nlohmann::json BothLanguages(const Bilingual& text) {
  return {{"zh", text.chinese}, {"en", text.english}};
}

// The main window's text of the control, in both languages.
nlohmann::json WindowText(ControlId id) {
  const auto texts = MainWindowTexts();
  const auto found = std::find_if(texts.begin(), texts.end(),
                                  [id](const ControlText& text) { return text.id == id; });
  if (found == texts.end()) return nullptr;
  return BothLanguages(found->text);
}

}  // namespace

nlohmann::json PortsJson(const std::vector<SerialPortEntry>& ports) {
  nlohmann::json list = nlohmann::json::array();
  for (const SerialPortEntry& port : ports) {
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
  return {{"ports", std::move(list)},
          {"texts",
           {{"group", WindowText(ids::kConnectGroup)},
            {"port", WindowText(ids::kPortLabel)},
            {"connect", WindowText(ids::kConnectButton)},
            {"disconnect", WindowText(ids::kDisconnectButton)},
            {"device_id", WindowText(ids::kDeviceIdGroup)},
            {"set_id", WindowText(ids::kSetIdButton)},
            {"auto_connect", WindowText(ids::kAutoConnectBox)},
            {"start_timer", WindowText(ids::kStartTimerBox)},
            {"set_id_question", BothLanguages(texts::kSetIdQuestion)},
            {"port_closed", BothLanguages(texts::kSetIdPortClosed)}}}};
}

}  // namespace tarvik::remote
