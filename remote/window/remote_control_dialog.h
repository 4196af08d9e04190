#pragma once

#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/language.h"
#include "platform/private_profile.h"
#include "platform/qt/control_table.h"
#include "remote/remote_service.h"
#include "remote/remote_settings.h"
#include "remote/window/page_address.h"

namespace tarvik {

class QrCodeView;

// Remote control: whether it listens and where, the token clients must show, the URL to give a
// tool, the browser panel's URL (beyond loopback also as a QR code for a phone, for each of the
// machine's addresses it listens on), the clients connected now and whether OSC is open. OK saves
// the REMOTE section and starts, restarts or stops the service; when it cannot listen the dialog
// says why and stays open, and opened after a start that did not listen it says why too.
class RemoteControlDialog final : public QDialog {
  Q_OBJECT

 public:
  // `running` is what `service` listens with; the dialog updates it whenever it starts it.
  // The section is in `profile`, the token in the file beside it.
  // `machine_addresses` lists where a phone may reach this machine when it listens on them all.
  RemoteControlDialog(
      remote::Service& service, remote::Settings& running, const PrivateProfile& profile,
      Language language, QWidget* parent = nullptr,
      std::function<std::vector<NetworkAddress>()> machine_addresses = MachineAddresses);

  QWidget* Control(ControlId id) const;
  // The control as the class its table made it.
  template <class Widget>
  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }

  // OK: applies what the dialog shows; closes only when all of it took.
  void accept() override;

 private:
  void SetTexts();
  void Fill(const remote::Settings& settings);
  // The boxes as settings; none, and the problem shown, when a box is wrong.
  std::optional<remote::Settings> BoxSettings();
  void ShowProblem(std::string_view text);
  void ShowToken();
  void ShowUrlAndWarning();
  // Under the senders' box: how to fill it, or that OSC stays closed as the boxes are.
  void ShowOscNote();
  // The page's URL for the address chosen, its QR code or the note in its place.
  void ShowPage();
  void ShowClients();
  // The token from its file, made first when there is none: empty when the dialog has it, else
  // what the operator is told.
  std::string TakeToken();
  void OnShow();
  void OnCopy();
  void OnRenew();
  void OnCopyPage();
  // Where the page is: the phone's address chosen, else the one the boxes say.
  std::string PageAddress() const;
  // Starts the service, or starts it again, as `settings` say with the token; empty when it
  // listens, else what the operator is told.
  std::string Listen(const remote::Settings& settings);
  std::string Text(const Bilingual& text) const { return std::string(text.In(language_)); }

  remote::Service& service_;
  remote::Settings& running_;
  const PrivateProfile& profile_;
  const std::filesystem::path token_path_;
  const Language language_;
  ControlMap controls_;
  // What the dialog opened with: the keys it has no box for are saved as they were.
  remote::Settings shown_;
  std::string token_;  // empty until the file has one
  bool token_visible_ = false;
  const std::function<std::vector<NetworkAddress>()> machine_addresses_;
  std::vector<NetworkAddress> phone_addresses_;  // none on loopback
  QrCodeView* qr_code_ = nullptr;                // owned by the dialog
  QTimer clients_timer_;
};

}  // namespace tarvik
