/*
 * Runs the splicing window: it builds the fixed controls from a table, keeps a grid of cells for
 * the chosen rows and columns, and sends the selected cell's values to the device. Clicks lead to
 * the On... handlers, and those that need the device call Exchange, which holds the handler while
 * the work runs on another thread. A successful detect enables the layout controls, and a
 * calculation enables the Set buttons. The handlers share grid_, sizes_, device_ and
 * selected_cell_; a change of grid_ has to be followed by ApplySizes and RebuildGrid, or the
 * window no longer matches it.
 */
#include "fastmosaic/window/fast_mosaic_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "app/main_window_texts.h"
#include "fastmosaic/fast_mosaic_ids.h"
#include "fastmosaic/fast_mosaic_texts.h"
#include "fastmosaic/field_values.h"
#include "fastmosaic/splice_calculation.h"
#include "fastmosaic/splice_commands.h"
#include "fastmosaic/splice_texts.h"
#include "fastmosaic/window/color_button.h"
#include "fastmosaic/window/fast_mosaic_dialog_table.h"
#include "link/line_recovery.h"
#include "mosaic/geometry_field.h"
#include "mosaic/geometry_texts.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/focus_keeper.h"
#include "platform/qt/message_box.h"
#include "platform/qt/run_blocking.h"
#include "platform/qt/up_down_arrows.h"

namespace tarvik {

namespace ids = fast_mosaic;
namespace dialog_texts = fast_mosaic::texts;

namespace {

const QColor kCellText(255, 255, 255);
const QColor kCellFace(169, 169, 169);
const QColor kSelectedCellFace(0, 255, 0);
// The fill of a value box shows whether its content is still to be sent; SetPending switches
// between this colour and the next.
const QColor kPendingBox(0, 255, 255);
const QColor kSentBox(205, 205, 180);
// The grey of a disabled box's text on Windows: Fusion's lighter grey is lost on the boxes'
// colours.
const QColor kValueText(109, 109, 109);
// The OUT buttons' captions: "Verdana" 12 point at 96 dpi.
constexpr int kOutCaptionPixels = 16;

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace

// The order of steps matters. The base sizes and the lower controls' anchors are taken while the
// window still has the size the table gave it, and the signals are connected last, so nothing done
// here runs a handler.
FastMosaicDialog::FastMosaicDialog(LineSource line, Language language, QWidget* parent)
    : QDialog(parent),
      language_(language),
      line_source_(std::move(line)),
      controls_(BuildControls(*this, FastMosaicDialogSpec())) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // ApplySizes adds growth to these two sizes, so they must be read before the first change of
  // grid.
  base_client_ = size();
  base_preview_ = Control(ids::kPreviewGroup)->size();
  // Enter in a box presses no button, as no button of the window is a default one.
  for (auto* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  QStringList resolutions;
  for (const NamedResolution& resolution : kResolutions)
    resolutions << FromUtf8(resolution.name);
  auto& resolution_list = ControlAs<QComboBox>(ids::kResolutionList);
  resolution_list.addItems(resolutions);
  // Adding items to an empty combo box selects the first one; -1 clears that, so no resolution is
  // shown until a detect reports one.
  resolution_list.setCurrentIndex(-1);

  // Only marks the first preset; OnPreset does not run, and the grid built below comes from the
  // initial value of grid_.
  ControlAs<QAbstractButton>(ids::kPresetRadios[0]).setChecked(true);
  SetTexts();
  // The table opens the Set buttons and the presets, mode buttons and OK disabled.
  RebuildGrid();
  for (const ids::FieldBoxes& boxes : ids::kFieldBoxes) {
    WriteValueBox(boxes.calculated, "0");
    WriteValueBox(boxes.adjusted, "0");
  }
  // Writing the zeros above marked all the boxes as pending. The opening zeros are not edits, so
  // the marks are taken back.
  for (const ids::FieldBoxes& boxes : ids::kFieldBoxes) {
    SetPending(boxes.calculated, false);
    SetPending(boxes.adjusted, false);
  }
  RecordLowerControls();
  ConnectSignals();
}

// Gives null for an unknown id. Callers that use the result unchecked rely on the id being in the
// table, or on its cell existing now.
QWidget* FastMosaicDialog::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void FastMosaicDialog::SetTexts() {
  setWindowTitle(FromUtf8(dialog_texts::kCaption.In(language_)));
  for (const dialog_texts::ControlText& control : dialog_texts::kControlTexts) {
    const QString text = FromUtf8(control.text.In(language_));
    QWidget* widget = Control(control.id);
    // qobject_cast gives null for a null widget or another class, so an id without a control is
    // passed over and at most the matching kind of text is set.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(text);
  }
  ShowPreviewCaption();
}

void FastMosaicDialog::OnClick(ControlId id, std::function<void()> handler) {
  // Bound to clicked, which setChecked does not emit, so the program can change radios through
  // CheckOnly without starting a handler.
  connect(&ControlAs<QAbstractButton>(id), &QAbstractButton::clicked, this, std::move(handler));
}

void FastMosaicDialog::ConnectSignals() {
  for (int preset = 0; preset < static_cast<int>(ids::kPresetRadios.size()); ++preset)
    OnClick(ids::kPresetRadios[preset], [this, preset] { OnPreset(preset); });
  for (int mode = 0; mode < static_cast<int>(ids::kModeRadios.size()); ++mode)
    OnClick(ids::kModeRadios[mode], [this, mode] { OnModeButton(mode); });
  OnClick(ids::kOkButton, [this] { OnOk(); });
  OnClick(ids::kAutoCalculateButton, [this] { OnAutoCalculate(); });
  OnClick(ids::kInputSetButton, [this] { OnSet(WindowSide::Input); });
  OnClick(ids::kOutputSetButton, [this] { OnSet(WindowSide::Output); });
  OnClick(ids::kDetectButton, [this] { OnDetect(); });
  OnClick(ids::kExitButton, [this] { reject(); });
  for (int field = 0; field < kGeometryFields; ++field) {
    connect(&ControlAs<UpDownArrows>(ids::kFieldBoxes[field].arrows), &UpDownArrows::Stepped, this,
            [this, field](int step) { OnArrows(field, step); });
  }
}

void FastMosaicDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can be shown more than once, for example after being hidden; only the first show
  // starts a detect.
  if (detect_started_) return;
  detect_started_ = true;
  // Out of the show: the window is drawn first and then paints while Detect waits.
  QTimer::singleShot(0, this, [this] { OnDetect(); });
}

void FastMosaicDialog::closeEvent(QCloseEvent* event) {
  // RunBlocking lets the window handle events, so a close can arrive while a handler is still
  // inside Exchange. The stop request makes Closing() true, and that handler calls reject() once
  // Exchange returns. The stop is never taken back.
  if (exchanging_) {
    // The exchange on the line cannot be called back; the dialog ends when it is over.
    stop_.request_stop();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Returns only when the work is over, so callers may let `work` capture their locals by reference.
// The work can run twice, so it should assign its result afresh and not add to an earlier one. It
// may also not run at all after a stop, which is why callers check Closing() before they use the
// result.
void FastMosaicDialog::Exchange(const std::function<void(const Link&, std::stop_token)>& work) {
  exchanging_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::stop_token stop = stop_.get_token();
  RunBlocking([this, &work, &stop] {
    // Only the first exchange asks for the line; later ones reuse link_. The link is given the
    // dialog's own device_id_, a copy of the line's id at that moment, so a later change of the
    // line's id does not reach it.
    if (!link_) {
      const Link line = line_source_();
      device_id_ = line.device_id.load();
      link_.emplace(Link{line.port, line.clock, device_id_, line.recovery});
    }
    // Taking the line can last a while; if the window was closed meanwhile, nothing is sent.
    if (!stop.stop_requested()) work(*link_, stop);
  });
  LineRecovery* const recovery = link_->recovery;
  // Recovery is tried once. If the line does not come back, the results of the first run stand,
  // and the caller treats them as it would any unanswered exchange.
  if (recovery != nullptr && !stop.stop_requested() && recovery->LineDown()) {
    // The line hung up under the exchange: once it is back, the exchange once more.
    setWindowTitle(FromUtf8(dialog_texts::kCaptionLinkLost.In(language_)));
    bool back = false;
    RunBlocking([recovery, &back, &stop] { back = recovery->BringBack(stop); });
    if (back) {
      setWindowTitle(FromUtf8(dialog_texts::kCaptionLinkRestored.In(language_)));
      RunBlocking([this, &work, &stop] { work(*link_, stop); });
    }
  }
  QApplication::restoreOverrideCursor();
  exchanging_ = false;
}

void FastMosaicDialog::Message(const Bilingual& text) {
  ShowInformation(this, text.In(language_), texts::kApplicationName);
}

void FastMosaicDialog::EnableSpecControls(bool on) {
  for (ControlId id : ids::kLayoutControls)
    Control(id)->setEnabled(on);
}

// Sets every radio in the span explicitly. A `chosen` outside the span, such as -1, leaves them
// all clear.
void FastMosaicDialog::CheckOnly(std::span<const ControlId> radios, int chosen) {
  for (int k = 0; k < static_cast<int>(radios.size()); ++k)
    ControlAs<QAbstractButton>(radios[k]).setChecked(k == chosen);
}

void FastMosaicDialog::ShowPreviewCaption() {
  ControlAs<QGroupBox>(ids::kPreviewGroup)
      .setTitle(FromUtf8(dialog_texts::PreviewCaption(language_, device_.resolution)));
}

void FastMosaicDialog::OnDetect() {
  // Taken before the controls are disabled, because Qt moves the focus away from a widget that
  // becomes disabled.
  const FocusKeeper focus(*this);
  EnableSpecControls(false);
  auto& detect = ControlAs<QPushButton>(ids::kDetectButton);
  const QString caption = detect.text();
  detect.setText(FromUtf8(dialog_texts::kDetecting.In(language_)));
  detect.setEnabled(false);
  std::optional<DetectedDevice> reply;
  Exchange([&reply](const Link& link, std::stop_token stop) { reply = DetectDevice(link, stop); });
  detect.setText(caption);
  detect.setEnabled(true);
  // Checked before the reply is looked at: after a close, a missing reply must end the dialog and
  // not bring up a failure message.
  if (Closing()) {
    reject();
    return;
  }
  // On failure device_ keeps its former values and the layout controls stay disabled.
  if (!reply) {
    Message(splice_texts::kDetectFailed);
    return;
  }
  // Applied before the caption is refreshed, as ShowPreviewCaption reads the resolution from
  // device_. The cells already in the grid keep their sizes until the next RebuildGrid.
  device_.Apply(*reply);
  ControlAs<QComboBox>(ids::kResolutionList).setCurrentIndex(reply->resolution_index);
  ShowPreviewCaption();
  // A mode without a button shows none; a model without one leaves the outputs shown as they
  // were, as it leaves MaxOutputs.
  CheckOnly(ids::kModeRadios,
            reply->mosaic_mode < ids::kModeRadios.size() ? reply->mosaic_mode : -1);
  if (reply->model_row) CheckOnly(ids::kOutWindowRadios, *reply->model_row);
  EnableSpecControls(true);
}

// `preset` indexes both kPresetRadios and kSplicePresets, so the two tables must keep the same
// order.
void FastMosaicDialog::OnPreset(int preset) {
  CheckOnly(ids::kPresetRadios, preset);
  const SplicePreset& chosen = kSplicePresets[static_cast<std::size_t>(preset)];
  ControlAs<QLineEdit>(ids::kRowBox).setText(QString::number(chosen.grid.rows));
  ControlAs<QLineEdit>(ids::kColumnBox).setText(QString::number(chosen.grid.columns));
  grid_ = chosen.grid;
  // The new sizes are worked out from the present ones as well as the preset, so sizes_ is both
  // input and result.
  sizes_ = sizing_.ForPreset(chosen, sizes_);
  ApplySizes();
  RebuildGrid();
}

void FastMosaicDialog::OnOk() {
  const SpecCheck check =
      CheckSpliceSpec(ToUtf8(ControlAs<QLineEdit>(ids::kRowBox).text()),
                      ToUtf8(ControlAs<QLineEdit>(ids::kColumnBox).text()), device_.max_outputs);
  // Messages and acceptance are handled separately: all messages are shown first, and without an
  // accepted grid the old grid, sizes and cells stay as they are.
  for (SpecMessage message : check.messages)
    Message(splice_texts::TextOf(message));
  if (!check.accepted) return;
  grid_ = *check.accepted;
  sizes_ = sizing_.ForTypedGrid(grid_, sizes_);
  ApplySizes();
  RebuildGrid();
}

void FastMosaicDialog::OnModeButton(int mode) {
  // A click on a radio that was checked already would clear it.
  CheckOnly(ids::kModeRadios, mode);
  const FocusKeeper focus(*this);
  EnableSpecControls(false);
  bool answered = false;
  Exchange([&answered, mode](const Link& link, std::stop_token) {
    answered = SetSpliceMode(link, mode);
  });
  if (Closing()) {
    reject();
    return;
  }
  if (answered) {
    // Recorded only after the device has answered, so device_.mosaic_mode is the mode to go back
    // to when a later change fails.
    device_.mosaic_mode = static_cast<std::uint8_t>(mode);
    Message(dialog_texts::kModeSet);
  } else {
    const int previous = device_.mosaic_mode;
    // Puts the radio back to the last known mode, undoing the early check above. A mode beyond the
    // buttons clears them all.
    CheckOnly(ids::kModeRadios,
              previous < static_cast<int>(ids::kModeRadios.size()) ? previous : -1);
    Message(geometry_texts::kNotAnswered);
  }
  EnableSpecControls(true);
}

std::string FastMosaicDialog::CellText(ControlId id) const {
  return ToUtf8(ControlAs<QLineEdit>(id).text());
}

ColorButton& FastMosaicDialog::OutButton(int cell) const {
  return ControlAs<ColorButton>(CellControlId(CellControl::OutButton, cell));
}

// Starts by zeroing the adjustments, since they belonged to the earlier calculation. It then
// passes the texts of all cells, in cell order, together with the selected cell and the
// resolution.
void FastMosaicDialog::OnAutoCalculate() {
  for (const ids::FieldBoxes& boxes : ids::kFieldBoxes)
    WriteValueBox(boxes.adjusted, "0");
  std::vector<CellEntries> entries;
  for (int cell = 0; cell < cell_count_; ++cell) {
    entries.push_back({CellText(CellControlId(CellControl::WidthBox, cell)),
                       CellText(CellControlId(CellControl::HeightBox, cell))});
  }
  const SpliceCalcResult result = AutoCalculate(grid_, entries, selected_cell_, device_.resolution);
  for (const CalcNotice& notice : result.notices) {
    Message(splice_texts::TextOf(notice.message));
    // A notice may be a message alone. With a correction, the new value is written into the width
    // or height box of the cell it names, so the operator sees the number in place of the typed
    // one.
    if (!notice.correction) continue;
    const CellCorrection& correction = *notice.correction;
    const CellControl box =
        correction.entry == CellEntry::Width ? CellControl::WidthBox : CellControl::HeightBox;
    ControlAs<QLineEdit>(CellControlId(box, correction.cell))
        .setText(QString::number(correction.value));
  }
  if (result.values) {
    for (const ids::FieldBoxes& boxes : ids::kFieldBoxes)
      WriteValueBox(boxes.calculated, std::to_string(ValueOf(*result.values, boxes.field)));
  }
  // A Substandard outcome leaves the Set buttons as they were: it does not disable buttons enabled
  // by an earlier calculation.
  if (result.outcome != CalcOutcome::Substandard) {
    Control(ids::kInputSetButton)->setEnabled(true);
    Control(ids::kOutputSetButton)->setEnabled(true);
  }
}

void FastMosaicDialog::OnArrows(int field, int step) {
  const ControlId box = ids::kFieldBoxes[static_cast<std::size_t>(field)].adjusted;
  WriteValueBox(box, std::to_string(SteppedAdjustment(CellText(box), step)));
}

// Sends the fields of one side one by one, each in its own exchange. A field that fails shows its
// message and stays pending, and the loop goes on with the next; closing the window ends it.
void FastMosaicDialog::OnSet(WindowSide side) {
  ChannelGeometry values;
  // All the boxes are read on the interface thread before the first exchange, so the work handles
  // plain values and touches no widget.
  for (const ids::FieldBoxes& boxes : ids::kFieldBoxes)
    SetValue(values, boxes.field, FieldValue(CellText(boxes.calculated), CellText(boxes.adjusted)));
  const SpliceDevice device = device_;
  const int cell = selected_cell_;
  for (GeometryField field : FieldsOf(side)) {
    auto outcome = SpliceSetOutcome::NotAnswered;
    Exchange([&](const Link& link, std::stop_token) {
      outcome = SetSpliceField(link, device, cell, field, values);
    });
    if (Closing()) {
      reject();
      return;
    }
    if (const std::optional<Bilingual> message = MessageOf(outcome)) Message(*message);
    if (outcome == SpliceSetOutcome::Done) {
      // Indexed by the field itself, so kFieldBoxes has to list its entries in the order of
      // GeometryField.
      const ids::FieldBoxes& boxes = ids::kFieldBoxes[static_cast<std::size_t>(field)];
      SetPending(boxes.calculated, false);
      SetPending(boxes.adjusted, false);
    }
  }
}

// Replaces all cell controls. Whatever was typed into the old cells is lost.
void FastMosaicDialog::RebuildGrid() {
  // Counts by cell_count_, not grid_, because grid_ already holds the new layout. Going from 2 x 2
  // to 1 x 3, four cells must go before three are made.
  for (int cell = 0; cell < cell_count_; ++cell) {
    for (const CellControlPlace& control : kCellControls) {
      const auto found = controls_.find(control.id_base + cell);
      delete found->second;
      // The entry has to go with the widget: emplace below does not overwrite an existing id, and
      // a leftover entry would point to a deleted control.
      controls_.erase(found);
    }
  }
  cell_count_ = 0;
  const QPoint corner = Control(ids::kPreviewGroup)->pos();
  QFont out_font = DialogFont();
  out_font.setPixelSize(kOutCaptionPixels);
  const Resolution resolution = device_.resolution;
  for (int cell = 0; cell < grid_.Cells(); ++cell) {
    const PixelRect place = CellPlace(grid_.columns, cell);
    // The cells are children of the dialog, not of the preview group, so the group's position is
    // added to each place.
    const QPoint origin = corner + QPoint(place.x, place.y);
    for (const CellControlPlace& control : kCellControls) {
      const QRect pixels(origin + QPoint(control.place.x, control.place.y),
                         QSize(control.place.width, control.place.height));
      QWidget* widget = nullptr;
      switch (control.control) {
        case CellControl::Frame:
          widget = CreateControlAt(*this, ControlKind::GroupBox, {}, pixels);
          break;
        case CellControl::OutButton: {
          auto* button = new ColorButton(FromUtf8(OutCaption(cell)), this);
          button->setFont(out_font);
          button->setAutoDefault(false);
          button->SetTextColor(kCellText);
          button->SetFaceColor(kCellFace);
          button->setGeometry(pixels);
          // A child made after its parent is on screen stays hidden until it is shown.
          button->show();
          connect(button, &QAbstractButton::clicked, this, [this, cell] { SelectCell(cell); });
          widget = button;
          break;
        }
        case CellControl::WidthLabel:
          widget = CreateControlAt(*this, ControlKind::RightLabel,
                                   FromUtf8(splice_texts::kCellWidthLabel.In(language_)), pixels);
          break;
        case CellControl::WidthBox:
          widget =
              CreateControlAt(*this, ControlKind::Edit, QString::number(resolution.width), pixels);
          break;
        case CellControl::HeightLabel:
          widget = CreateControlAt(*this, ControlKind::CenteredLabel,
                                   FromUtf8(splice_texts::kCellHeightLabel.In(language_)), pixels);
          break;
        case CellControl::HeightBox:
          widget =
              CreateControlAt(*this, ControlKind::Edit, QString::number(resolution.height), pixels);
          break;
      }
      // A control's id is its kind's base plus the cell number, so the ranges of two kinds must
      // not overlap.
      controls_.emplace(control.id_base + cell, widget);
    }
    ++cell_count_;
  }
  // Cell 0 is the selected one in every respect, also for the Set buttons and the groups.
  SelectCell(0);
}

void FastMosaicDialog::SelectCell(int cell) {
  // The calculated values belong to the cell selected before, so Set stays disabled until Auto
  // Calculate has run for this one.
  Control(ids::kInputSetButton)->setEnabled(false);
  Control(ids::kOutputSetButton)->setEnabled(false);
  selected_cell_ = cell;
  for (int n = 0; n < cell_count_; ++n) {
    ColorButton& button = OutButton(n);
    button.SetTextColor(kCellText);
    button.SetFaceColor(n == cell ? kSelectedCellFace : kCellFace);
    button.update();
  }
  ControlAs<QGroupBox>(ids::kInputGroup)
      .setTitle(FromUtf8(dialog_texts::SideCaption(language_, WindowSide::Input, cell)));
  ControlAs<QGroupBox>(ids::kOutputGroup)
      .setTitle(FromUtf8(dialog_texts::SideCaption(language_, WindowSide::Output, cell)));
}

// sizes_ counts from a nominal base window, while the real one depends on the font, so only the
// growth is carried over. With a nominal width of 678 grown to 778 and a real base of 700, the
// window becomes 800 wide.
void FastMosaicDialog::ApplySizes() {
  const QSize grown(sizes_.window.width - kBaseWindowSize.width,
                    sizes_.window.height - kBaseWindowSize.height);
  setFixedSize(base_client_ + grown);
  const QSize preview_grown(sizes_.preview.width - kBasePreviewSize.width,
                            sizes_.preview.height - kBasePreviewSize.height);
  Control(ids::kPreviewGroup)->resize(base_preview_ + preview_grown);
  // Called directly because setFixedSize brings no resize event when the size stays the same.
  PlaceLowerControls();
}

void FastMosaicDialog::RecordLowerControls() {
  const auto record = [this](ControlId id) {
    const QRect place = Control(id)->geometry();
    // The bottom distance is taken from top plus height, as QRect::bottom() is one less than that.
    anchors_[id] = {place.left(), place.size(), height() - (place.top() + place.height())};
  };
  for (ControlId id : ids::kLowerControls)
    record(id);
  for (const ids::FieldBoxes& boxes : ids::kFieldBoxes) {
    record(boxes.calculated);
    record(boxes.adjusted);
    record(boxes.arrows);
  }
}

void FastMosaicDialog::PlaceLowerControls() {
  for (const auto& [id, anchor] : anchors_) {
    // Keeps the distance to the window's bottom. A control 28 high at top 400 in a window of 530
    // has a distance of 102; at a height of 630 its top becomes 630 - 102 - 28 = 500.
    const int top = height() - anchor.bottom_distance - anchor.size.height();
    Control(id)->setGeometry(QRect(QPoint(anchor.left, top), anchor.size));
  }
  update();
}

void FastMosaicDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Before RecordLowerControls has run, anchors_ is empty and this moves nothing.
  PlaceLowerControls();
}

void FastMosaicDialog::WriteValueBox(ControlId box, std::string_view text) {
  ControlAs<QLineEdit>(box).setText(FromUtf8(text));
  SetPending(box, true);
}

// Keeps pending_ and the box's colour in step, so the set should not be changed anywhere else.
void FastMosaicDialog::SetPending(ControlId box, bool pending) {
  if (pending) {
    pending_.insert(box);
  } else {
    pending_.erase(box);
  }
  auto& edit = ControlAs<QLineEdit>(box);
  QPalette palette = edit.palette();
  // The boxes are disabled: the colour must hold in every state.
  palette.setColor(QPalette::All, QPalette::Base, pending ? kPendingBox : kSentBox);
  palette.setColor(QPalette::Disabled, QPalette::Text, kValueText);
  edit.setPalette(palette);
  edit.update();
}

}  // namespace tarvik
