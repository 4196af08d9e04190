#include "remote/port_json.h"

#include <algorithm>

#include "app/language_texts.h"
#include "app/main_window_ids.h"
#include "app/port_texts.h"

namespace tarvik::remote {

namespace {

// The main window's text of the control, in both languages.
nlohmann::json WindowText(ControlId id) {
  const auto texts = MainWindowTexts();
  const auto found = std::find_if(texts.begin(), texts.end(),
                                  [id](const ControlText& text) { return text.id == id; });
  if (found == texts.end()) return nullptr;
  return {{"zh", found->text.chinese}, {"en", found->text.english}};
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
            {"disconnect", WindowText(ids::kDisconnectButton)}}}};
}

}  // namespace tarvik::remote
