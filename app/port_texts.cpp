/*
 * Builds the port messages by appending to a base text: a failed open's cause, or an adapter's
 * serial number after its name.
 */
#include "app/port_texts.h"

#include "app/link_texts.h"

namespace tarvik::port_texts {

std::string OpenPortFailedText(OpenFailure cause, Language language) {
  std::string text(link_texts::kOpenPortFailed.In(language));
  switch (cause) {
    case OpenFailure::kNoSuchDevice:
      text += kNoSuchDevice.In(language);
      break;
    case OpenFailure::kPermissionDenied:
      text += kPermissionDenied.In(language);
      break;
    case OpenFailure::kBusy:
      text += kBusy.In(language);
      break;
    case OpenFailure::kLeftExclusive:
      text += kLeftExclusive.In(language);
      break;
    case OpenFailure::kNotSerialPort:
      text += kNotSerialPort.In(language);
      break;
    // No cause to name, so the general text stands alone.
    case OpenFailure::kNone:
    case OpenFailure::kOther:
      break;
  }
  return text;
}

// Maker "FTDI" and model "FT232R USB UART" are joined by a space. An empty maker is a prefix of
// any model, so the model then stands alone.
std::string PortDescription(const SerialPortEntry& port, Language language) {
  // Many adapters repeat their maker at the start of the model's name.
  std::string text = port.model.starts_with(port.maker) ? port.model
                     : port.model.empty()               ? port.maker
                                                        : port.maker + ' ' + port.model;
  // A serial number without maker or model is dropped, which keeps the result empty.
  if (!text.empty() && !port.serial_number.empty()) {
    text += kSerialNumber.In(language);
    text += port.serial_number;
  }
  return text;
}

}  // namespace tarvik::port_texts
