#pragma once

#include <QDialog>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "app/language.h"
#include "link/transact.h"
#include "mosaic/applied_geometry.h"
#include "mosaic/geometry_commands.h"
#include "mosaic/geometry_field.h"
#include "mosaic/mosaic_setup_opening.h"
#include "platform/private_profile.h"
#include "platform/qt/control_table.h"

namespace tarvik {

// Mosaic Setup: the input and output window of one output channel in one mosaic mode, read from
// the processor, drawn to scale, edited and sent one value at a time, kept in the settings file.
//
// The dialog owns nothing of the line: whoever opens it holds the line for as long as it is open
// and hands in its Link. Every exchange runs through RunBlocking, so the dialog keeps painting
// and takes no input meanwhile; it is shown at once and reads the channel back with the
// information line saying so. Exit, Escape and the close box end that reading between two
// attempts, and any other action once its exchange is over. An exchange under which the line
// hung up waits for the link's recovery to bring it back, and runs once more on it.
class MosaicSetupDialog final : public QDialog {
  Q_OBJECT

 public:
  // `take_line` runs once, off the interface thread, when the dialog is first on screen: it
  // waits until the line is the dialog's and gives the link every exchange of the dialog uses.
  MosaicSetupDialog(std::function<Link()> take_line, const MosaicSetupOpening& opening,
                    Language language, const PrivateProfile& profile, QWidget* parent = nullptr);

  QWidget* Control(ControlId id) const;
  // The control as the class its table made it.
  template <class Widget>
  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }

  int channel() const { return channel_; }
  int mode() const { return mode_; }
  bool file_source() const { return file_source_; }
  const AppliedGeometry& applied() const { return applied_; }
  // The box was changed and its value not yet applied: it is drawn cyan.
  bool pending(GeometryField field) const { return pending_[Index(field)]; }
  // True from the moment the dialog is shown until its opening read-back has ended, and while
  // an action runs.
  bool Busy() const { return reading_back_ || actions_ > 0; }

  // Exit, Escape and the close box: while the dialog is busy it closes once the exchange under
  // way has ended.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // An action of the control group: disabled while it runs, enabled after, whatever the outcome.
  class Action;
  static std::size_t Index(GeometryField field) { return static_cast<std::size_t>(field); }

  void SetTexts();
  void ConnectSignals();
  void TakeLineAndReadBack();
  void ReadBackAtOpening();
  // While the opening read-back runs, only Exit takes input: between two attempts the dialog
  // comes up for air, and nothing but closing may happen then. Out5 to Out12 of a Tarvik-A stay
  // disabled.
  void EnableAllButExit(bool on);
  void EnableControlGroup(bool on);

  void OnApply(GeometryField field);
  void OnChannel(int channel);
  void OnMode(int mode);
  void OnFileSourceBox(bool checked);
  void OnRefresh();
  void OnSave();

  // One read of a window of the current channel in `mode` (or the given channel), shown when it
  // succeeds; a failure leaves its status text on the information line.
  bool ReadAndShow(WindowSide side, GeometryTarget target);
  // Reads the input window and, when that succeeded, the output window.
  bool ReadChannel(GeometryTarget target);
  void ShowRead(WindowSide side, const WindowGeometry& window);
  void LoadFromFile();
  void DrawWindow(WindowSide side, const WindowGeometry& window);
  void SetPending(GeometryField field, bool on);
  void SetPendingSide(WindowSide side, bool on);
  void SetBoxes(WindowSide side, const std::array<std::string, 4>& texts);
  WindowGeometry BoxValues(WindowSide side) const;
  std::string BoxText(GeometryField field) const;
  void SetInfo(std::string_view text);
  void SetInfo(const Bilingual& text) { SetInfo(text.In(language_)); }
  // Checks the one radio of `radios` at `index` and clears the others; none for an index out of
  // range.
  void CheckOnly(std::span<const ControlId> radios, int index);
  // Runs `exchange` off the interface thread, the dialog painted and deaf to input meanwhile.
  // When the line hung up under it, runs it once more after the line is back; the information
  // line says the link was lost and when it is back. Closing the dialog ends that wait.
  void Exchange(const std::function<void()>& exchange);
  void ShowMessage(const Bilingual& text);
  GeometryTarget Target() const { return {channel_, mode_}; }

  const std::function<Link()> take_line_;
  std::optional<Link> link_;  // from the moment the dialog has the line
  const MosaicSetupOpening opening_;
  const Language language_;
  const PrivateProfile& profile_;
  ControlMap controls_;

  int channel_ = 1;
  int mode_;
  bool file_source_ = false;
  AppliedGeometry applied_;
  std::array<bool, kGeometryFields> pending_{};

  bool shown_once_ = false;
  bool reading_back_ = false;
  int actions_ = 0;
  bool close_requested_ = false;
  std::stop_source opening_stop_;
};

// The dialog is also known by this name.
using CSetScreen = MosaicSetupDialog;

}  // namespace tarvik
