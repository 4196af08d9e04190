#pragma once

#include <QDialog>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/language.h"
#include "fastmosaic/detect_reply.h"
#include "fastmosaic/preview_layout.h"
#include "fastmosaic/splice_grid.h"
#include "link/transact.h"
#include "mosaic/window_geometry.h"
#include "platform/qt/control_table.h"

namespace tarvik {

class ColorButton;

// Fast Mosaic: the operator lays out the screen wall as rows by columns, types each screen's
// size into the preview grid, picks one screen, has its windows calculated, adjusts them and
// sends them; the dialog also detects the device and sets its mosaic mode.
//
// It owns the line while it is open. Every exchange runs off the interface thread while the
// window keeps painting and takes no input; closing the window meanwhile ends the dialog once
// the exchange in progress is over, and sends nothing more. An exchange under which the line
// hung up waits for the link's recovery to bring it back, and runs once more on it; the caption
// says the link was lost, and when it is back.
class FastMosaicDialog final : public QDialog {
  Q_OBJECT

 public:
  // Gives the dialog the line it owns from then on. Called once, off the interface thread, as
  // the first exchange begins; it may wait for others to leave the line meanwhile.
  using LineSource = std::function<Link()>;

  // Detect runs as soon as the dialog is shown. The device id is the one of the line when the
  // dialog takes it.
  FastMosaicDialog(LineSource line, Language language, QWidget* parent = nullptr);

  QWidget* Control(ControlId id) const;
  // The control as the class its table made it, or a cell's control by its id.
  template <class Widget>
  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }

  // What the dialog works with now.
  SpliceSpec grid() const { return grid_; }
  int SelectedCell() const { return selected_cell_; }
  int CellCount() const { return cell_count_; }
  const SpliceDevice& device() const { return device_; }
  // The window's and the preview's sizes as the grid's steps count them: 678 x 530 and
  // 656 x 175 for the base window, whatever the font makes of the control table.
  const WallSizes& wall_sizes() const { return sizes_; }
  bool EditPending(ControlId value_box) const { return pending_.contains(value_box); }
  bool Exchanging() const { return exchanging_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetTexts();
  void ConnectSignals();
  void OnClick(ControlId id, std::function<void()> handler);

  // Runs `work` on the line off the interface thread; the window paints meanwhile. Closing the
  // window ends a wait for the line to come back.
  void Exchange(const std::function<void(const Link&, std::stop_token)>& work);
  // True once the operator closed the window during an exchange: the dialog ends.
  bool Closing() const { return stop_.stop_requested(); }
  void Message(const Bilingual& text);

  void OnDetect();
  void OnPreset(int preset);
  void OnOk();
  void OnModeButton(int mode);
  void OnAutoCalculate();
  void OnArrows(int field, int step);
  void OnSet(WindowSide side);

  void EnableSpecControls(bool on);
  // Checks the radio `chosen` of `radios` (none for -1) and clears the others.
  void CheckOnly(std::span<const ControlId> radios, int chosen);
  void ShowPreviewCaption();

  // The grid of cells for grid_, made anew: every entry starts at the resolution.
  void RebuildGrid();
  void SelectCell(int cell);
  ColorButton& OutButton(int cell) const;
  std::string CellText(ControlId id) const;

  void ApplySizes();
  void RecordLowerControls();
  void PlaceLowerControls();

  // A value box written by the program: it is pending until its field is sent.
  void WriteValueBox(ControlId box, std::string_view text);
  void SetPending(ControlId box, bool pending);

  const Language language_;
  LineSource line_source_;
  // Set by the first exchange, on its helper thread; used by the exchanges only.
  std::atomic<std::uint8_t> device_id_{0};
  std::optional<Link> link_;
  std::stop_source stop_;
  bool exchanging_ = false;
  bool detect_started_ = false;

  ControlMap controls_;
  SpliceDevice device_;
  SpliceSpec grid_;
  WallSizing sizing_;
  WallSizes sizes_{kBaseWindowSize, kBasePreviewSize};
  int cell_count_ = 0;
  int selected_cell_ = 0;
  std::set<ControlId> pending_;

  // What the control table makes of the base window and its preview, in this font.
  QSize base_client_;
  QSize base_preview_;
  // The lower controls' places: left edge, size and distance of the bottom edge from the
  // window's bottom.
  struct Anchor {
    int left;
    QSize size;
    int bottom_distance;
  };
  std::map<ControlId, Anchor> anchors_;
};

using CSimpleMosaic = FastMosaicDialog;

}  // namespace tarvik
