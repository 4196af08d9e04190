/*
 * Runs the dialog in which the input and output windows of one channel are typed, sent to the
 * device or loaded from the file, and drawn as rectangles in two preview frames. A typed value
 * goes from its edit box through validation and the exchange into applied_, and then to the
 * preview and the box colour. Values read or loaded take the shorter way: boxes, applied_,
 * preview. link_ is empty until TakeLineAndReadBack has run, which is after the first show. Device
 * work blocks the handler that asked for it, so a close request in the meantime is noted and
 * carried out when the work ends.
 */
#include "mosaic/window/mosaic_setup_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app/main_window_texts.h"
#include "link/line_recovery.h"
#include "mosaic/geometry_bounds.h"
#include "mosaic/geometry_preview.h"
#include "mosaic/geometry_settings.h"
#include "mosaic/mosaic_setup_ids.h"
#include "mosaic/mosaic_setup_texts.h"
#include "mosaic/window/mosaic_setup_table.h"
#include "platform/qt/focus_keeper.h"
#include "platform/qt/message_box.h"
#include "platform/qt/run_blocking.h"

namespace tarvik {

namespace ids = mosaic_setup;
namespace setup_texts = mosaic_setup::texts;

namespace {

// The opening read-back: each window up to five times, a second's pause after a failed attempt.
constexpr int kOpeningAttempts = 5;
constexpr std::int64_t kOpeningPauseMs = 1000;
constexpr int kTitleHeight = 35;
constexpr int kModelWithFourChannels = 1;
// Serves as a count and as an index: radios 0 to 3 are Out1 to Out4, and index 4 is the first one
// this model lacks.
constexpr int kChannelsOfModel1 = 4;

// The length is passed along because a string_view need not end in a zero byte.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Any CJK face, thin, its whole cell (leading included, as Windows takes a positive height) at
// most 35 pixels high: the largest size that fits.
QFont TitleFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setWeight(QFont::Thin);
  // Counts down from 35, so the first size that fits is the largest: if size 27 gives a height of
  // 36 and size 26 one of 34, 26 stays. Should none fit, the font is left at 2 pixels.
  for (int size = kTitleHeight; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= kTitleHeight) break;
  }
  return font;
}

PixelRect PixelsOf(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

}  // namespace

// Brackets one handler that works with the line, the file or a message box. Being a local object,
// it enables the control group again on every return path of the handler. The count in actions_
// makes a postponed close wait for the outermost Action when they nest.
class MosaicSetupDialog::Action {
 public:
  // focus_ is built before the body disables the group: Qt moves the focus away from a widget that
  // gets disabled, and by then it would be too late to note where it was.
  explicit Action(MosaicSetupDialog& dialog) : dialog_(dialog), focus_(dialog) {
    ++dialog_.actions_;
    dialog_.EnableControlGroup(false);
  }
  ~Action() {
    dialog_.EnableControlGroup(true);
    // The count drops first, so the last Action sees zero. The base class's reject() is called
    // because the dialog's own one is what postponed the close.
    if (--dialog_.actions_ == 0 && dialog_.close_requested_) dialog_.QDialog::reject();
  }
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

 private:
  MosaicSetupDialog& dialog_;
  // Given back once the group is enabled again.
  FocusKeeper focus_;
};

// Fills in what depends on the opening and leaves the line alone: take_line_ is just stored here
// and is called after the dialog has been shown.
MosaicSetupDialog::MosaicSetupDialog(std::function<Link()> take_line,
                                     const MosaicSetupOpening& opening, Language language,
                                     const PrivateProfile& profile, QWidget* parent)
    : QDialog(parent),
      take_line_(std::move(take_line)),
      opening_(opening),
      language_(language),
      profile_(profile),
      controls_(BuildControls(*this, MosaicSetupSpec())),
      mode_(opening.mosaic_mode) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Enter applies the edit box it is typed in and nothing else: no button is a default.
  for (auto* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  // A window loaded from the file may lie anywhere over the dialog; it must not take clicks.
  for (ControlId id : {ids::kInputRect, ids::kOutputRect})
    Control(id)->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Channels count from 1 and radio indexes from 0, so Out1 is index 0. Modes and resolutions
  // count from 0 and need no shift.
  CheckOnly(ids::kChannelRadios, channel_ - 1);
  CheckOnly(ids::kResolutionRadios, opening.resolution_index);
  CheckOnly(ids::kModeRadios, mode_);

  const std::string corner = setup_texts::CornerText(opening.resolution);
  ControlAs<QLabel>(ids::kInputCorner).setText(FromUtf8(corner));
  ControlAs<QLabel>(ids::kOutputCorner).setText(FromUtf8(corner));
  const std::array<std::string, 4> limits = setup_texts::SumLimitTexts(opening.resolution);
  // Must keep the order in which SumLimitTexts returns its texts: input width, input height,
  // output width, output height.
  const std::array limit_ids{ids::kInputWidthSumLimit, ids::kInputHeightSumLimit,
                             ids::kOutputWidthSumLimit, ids::kOutputHeightSumLimit};
  for (std::size_t k = 0; k < limits.size(); ++k)
    ControlAs<QLabel>(limit_ids[k]).setText(FromUtf8(limits[k]));

  SetTexts();
  if (opening.model_code == kModelWithFourChannels) {
    for (std::size_t k = kChannelsOfModel1; k < ids::kChannelRadios.size(); ++k)
      Control(ids::kChannelRadios[k])->setEnabled(false);
  }
  if (!opening.link_usable) {
    for (ControlId id : ids::kChannelRadios)
      Control(id)->setEnabled(false);
    for (ControlId id : ids::kModeRadios)
      Control(id)->setEnabled(false);
  }
  ControlAs<QLabel>(ids::kTitle).setFont(TitleFont());
  // Connected last, so that filling in the controls above starts no handler.
  ConnectSignals();
}

// Gives null for an id that is not in the control table. The callers here use the result
// unchecked, so an id passed in must have its entry in MosaicSetupSpec().
QWidget* MosaicSetupDialog::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void MosaicSetupDialog::SetTexts() {
  const auto text = [this](const Bilingual& bilingual) {
    return FromUtf8(bilingual.In(language_));
  };
  setWindowTitle(text(setup_texts::kCaption));
  ControlAs<QLabel>(ids::kTitle).setText(text(setup_texts::kTitle));
  ControlAs<QCheckBox>(ids::kFileSourceBox).setText(text(setup_texts::kFileSourceBox));
  const std::pair<ControlId, Bilingual> groups[] = {
      {ids::kChannelGroup, setup_texts::kChannelGroup},
      {ids::kModeGroup, setup_texts::kModeGroup},
      {ids::kResolutionGroup, setup_texts::kResolutionGroup},
      {ids::kInputGroup, setup_texts::kInputGroup},
      {ids::kOutputGroup, setup_texts::kOutputGroup},
      {ids::kColourGroup, setup_texts::kColourGroup},
  };
  for (const auto& [id, title] : groups)
    ControlAs<QGroupBox>(id).setTitle(text(title));

  const std::array field_labels{ids::kInputWidthLabel,   ids::kInputHeightLabel,
                                ids::kInputHStartLabel,  ids::kInputVStartLabel,
                                ids::kOutputWidthLabel,  ids::kOutputHeightLabel,
                                ids::kOutputHStartLabel, ids::kOutputVStartLabel};
  // One index serves label, text and Saving button, since all three arrays follow the order of
  // GeometryField.
  for (std::size_t k = 0; k < field_labels.size(); ++k) {
    ControlAs<QLabel>(field_labels[k]).setText(text(setup_texts::kFieldLabels[k]));
    ControlAs<QPushButton>(ids::kSavingButtons[k]).setText(text(setup_texts::kSavingButton));
  }
  const std::pair<ControlId, Bilingual> labels[] = {
      {ids::kInputWidthSumRule, setup_texts::kInputWidthSumRule},
      {ids::kInputHeightSumRule, setup_texts::kInputHeightSumRule},
      {ids::kOutputWidthSumRule, setup_texts::kOutputWidthSumRule},
      {ids::kOutputHeightSumRule, setup_texts::kOutputHeightSumRule},
      {ids::kPendingLegend, setup_texts::kPendingLegend},
      {ids::kAppliedLegend, setup_texts::kAppliedLegend},
      {ids::kInputLegend, setup_texts::kInputLegend},
      {ids::kOutputLegend, setup_texts::kOutputLegend},
      {ids::kBackgroundLegend, setup_texts::kBackgroundLegend},
      {ids::kInfoLabel, setup_texts::kInfoLabel},
  };
  for (const auto& [id, label] : labels)
    ControlAs<QLabel>(id).setText(text(label));
  const std::pair<ControlId, Bilingual> buttons[] = {
      {ids::kRefreshButton, setup_texts::kRefreshButton},
      {ids::kSaveButton, setup_texts::kSaveButton},
      {ids::kExitButton, setup_texts::kExitButton},
  };
  for (const auto& [id, label] : buttons)
    ControlAs<QPushButton>(id).setText(text(label));
}

void MosaicSetupDialog::ConnectSignals() {
  for (const GeometryFieldTraits& traits : kGeometryFieldTraits) {
    const GeometryField field = traits.field;
    auto* box = &ControlAs<QLineEdit>(ids::kEditBoxes[Index(field)]);
    // textChanged also fires when the program sets a different text, unlike clicked on the
    // buttons. Filling a box therefore marks it pending, and whoever fills it with an applied
    // value has to clear the mark afterwards.
    connect(box, &QLineEdit::textChanged, this, [this, field] { SetPending(field, true); });
    connect(box, &QLineEdit::returnPressed, this, [this, field] { OnApply(field); });
    connect(&ControlAs<QPushButton>(ids::kSavingButtons[Index(field)]), &QPushButton::clicked, this,
            [this, field] { OnApply(field); });
  }
  for (std::size_t k = 0; k < ids::kChannelRadios.size(); ++k) {
    const int channel = static_cast<int>(k) + 1;
    // clicked comes from the user, whereas setChecked() does not emit it. CheckOnly can therefore
    // move the mark without starting another channel or mode change.
    connect(&ControlAs<QAbstractButton>(ids::kChannelRadios[k]), &QAbstractButton::clicked, this,
            [this, channel] { OnChannel(channel); });
  }
  for (std::size_t k = 0; k < ids::kModeRadios.size(); ++k) {
    const int mode = static_cast<int>(k);
    connect(&ControlAs<QAbstractButton>(ids::kModeRadios[k]), &QAbstractButton::clicked, this,
            [this, mode] { OnMode(mode); });
  }
  connect(&ControlAs<QCheckBox>(ids::kFileSourceBox), &QCheckBox::clicked, this,
          &MosaicSetupDialog::OnFileSourceBox);
  connect(&ControlAs<QPushButton>(ids::kRefreshButton), &QPushButton::clicked, this,
          &MosaicSetupDialog::OnRefresh);
  connect(&ControlAs<QPushButton>(ids::kSaveButton), &QPushButton::clicked, this,
          &MosaicSetupDialog::OnSave);
  connect(&ControlAs<QPushButton>(ids::kExitButton), &QPushButton::clicked, this,
          &MosaicSetupDialog::reject);
}

void MosaicSetupDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again when a hidden dialog is shown once more; the line must be taken a
  // single time.
  if (shown_once_) return;
  shown_once_ = true;
  // The dialog is on screen before it has the line: a worker may still be inside an exchange.
  reading_back_ = true;
  if (opening_.link_usable) {
    // The first paint already shows the reading under way.
    EnableAllButExit(false);
    SetInfo(setup_texts::ReadingText(language_, WindowSide::Input, channel_, 1, kOpeningAttempts));
  }
  // A zero timer fires when control is back in the event loop, so this show event is finished
  // before the wait for the line begins.
  QTimer::singleShot(0, this, &MosaicSetupDialog::TakeLineAndReadBack);
}

void MosaicSetupDialog::TakeLineAndReadBack() {
  // The line is taken in the demonstration too, and link_ holds a value from here on.
  RunBlocking([this] { link_.emplace(take_line_()); });
  if (!opening_.link_usable) {
    // The demonstration sends nothing; it keeps the workers off the line all the same.
    reading_back_ = false;
    // Carries out a close that reject() put off while the line was being waited for.
    if (close_requested_) QDialog::reject();
    return;
  }
  ReadBackAtOpening();
}

void MosaicSetupDialog::ReadBackAtOpening() {
  // Each window is read whatever became of the other; the information line ends as the reads
  // left it, with no word of the reading itself.
  std::string left;
  for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
    // With a device that stays silent, each window costs five attempts and five pauses, as the
    // fifth failure is followed by a pause as well: about ten seconds of pauses for the two.
    for (int attempt = 1; attempt <= kOpeningAttempts; ++attempt) {
      // This leaves the attempts of one window only. The outer loop still goes on to the output
      // window, where the same test ends it before anything is read.
      if (opening_stop_.stop_requested()) break;
      SetInfo(setup_texts::ReadingText(language_, side, channel_, attempt, kOpeningAttempts));
      WindowRead read;
      Exchange([this, side, &read] { read = ReadWindow(*link_, side, Target()); });
      if (read.outcome == GeometryOutcome::Done) {
        ShowRead(side, read.window);
        break;
      }
      // Kept aside because the next attempt overwrites the information line. The latest outcome
      // that has a status text wins; one without leaves the earlier text.
      if (const auto status = StatusTextOf(read.outcome)) left = status->In(language_);
      // Exit and Escape wait in the queue while an exchange runs: they come in here.
      QCoreApplication::processEvents();
      if (opening_stop_.stop_requested()) break;
      // The stop token lets reject() cut the pause short.
      RunBlocking([this] { link_->clock.SleepFor(kOpeningPauseMs, opening_stop_.get_token()); });
      // Takes in a close request made during the pause, before another attempt starts. Events
      // handled here could otherwise start a second exchange, which is why the other controls are
      // disabled during the read-back.
      QCoreApplication::processEvents();
    }
  }
  reading_back_ = false;
  SetInfo(left);
  EnableAllButExit(true);
  if (close_requested_) QDialog::reject();
}

// Used around the opening read-back, where more has to be locked than during an Action: the edit
// boxes, the file check box, Refresh and Save as well.
void MosaicSetupDialog::EnableAllButExit(bool on) {
  EnableControlGroup(on);
  const bool four_channels = opening_.model_code == kModelWithFourChannels;
  for (std::size_t k = 0; k < ids::kChannelRadios.size(); ++k) {
    if (four_channels && k < kChannelsOfModel1) continue;  // in the control group
    // With model 1 this is reached for indexes 4 to 11 and keeps Out5 to Out12 disabled even when
    // `on` is true. With other models all twelve radios follow `on`.
    Control(ids::kChannelRadios[k])->setEnabled(on && !four_channels);
  }
  for (ControlId id : ids::kEditBoxes)
    Control(id)->setEnabled(on);
  for (ControlId id : {ids::kFileSourceBox, ids::kRefreshButton, ids::kSaveButton})
    Control(id)->setEnabled(on);
}

// The part that an Action switches. Out1 to Out4 belong to it with model 1; with other models the
// channel radios are left as they are.
void MosaicSetupDialog::EnableControlGroup(bool on) {
  for (ControlId id : ids::kSavingButtons)
    Control(id)->setEnabled(on);
  for (ControlId id : ids::kModeRadios)
    Control(id)->setEnabled(on);
  if (opening_.model_code == kModelWithFourChannels) {
    for (std::size_t k = 0; k < kChannelsOfModel1; ++k)
      Control(ids::kChannelRadios[k])->setEnabled(on);
  }
}

// The Exit button, Escape and the title bar's close button end up here. While busy, the wish is
// only noted and the stop requested; the running work then closes the dialog itself. A requested
// stop cannot be withdrawn, so later pauses and reconnections end early too.
void MosaicSetupDialog::reject() {
  if (Busy()) {
    close_requested_ = true;
    opening_stop_.request_stop();
    return;
  }
  QDialog::reject();
}

void MosaicSetupDialog::keyPressEvent(QKeyEvent* event) {
  // An edit box applies its value on Enter itself; anywhere else Enter does nothing.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void MosaicSetupDialog::OnApply(GeometryField field) {
  // Enter in an edit box does what its Saving button does, and nothing while that is disabled.
  if (!Control(ids::kSavingButtons[Index(field)])->isEnabled()) return;
  // Has to come after the test above, because the Action itself disables the Saving button that is
  // tested.
  const Action action(*this);
  const std::string text = BoxText(field);
  if (text.empty()) {
    ShowMessage(setup_texts::kValueEmpty);
    return;
  }
  const TextValidation validation =
      ValidateGeometryText(field, text, opening_.resolution, applied_);
  if (validation.verdict == TextVerdict::OutOfRange) {
    ShowMessage(setup_texts::kValueOutOfRange);
    // Clearing changes the text, so the box is marked pending through textChanged. An empty text,
    // by contrast, was refused above with the box left as it was.
    ControlAs<QLineEdit>(ids::kEditBoxes[Index(field)]).clear();
    return;
  }
  if (opening_.link_usable) {
    GeometryOutcome outcome = GeometryOutcome::NotAnswered;
    Exchange([this, field, &validation, &outcome] {
      outcome = SetGeometryValue(*link_, Target(), field, validation.value);
    });
    // On failure applied_ and the pending colour stay as they were, so the typed value is still in
    // its box and can be applied again.
    if (outcome != GeometryOutcome::Done) {
      SetInfo(setup_texts::kSetFailed);
      return;
    }
  }
  // Accepted after the device has confirmed, since later values are validated against applied_,
  // which has to match what the device holds.
  applied_.Accept(field, validation.value);
  const WindowSide side = TraitsOf(field).side;
  WindowGeometry drawn = applied_.window(side);
  // Only the copy to be drawn is clipped; applied_ keeps the value as accepted.
  if (!opening_.link_usable && field == GeometryField::OutputVStart)
    drawn = ClippedToResolution(drawn, opening_.resolution);
  DrawWindow(side, drawn);
  SetPending(field, false);
}

void MosaicSetupDialog::OnChannel(int channel) {
  CheckOnly(ids::kChannelRadios, channel - 1);
  const Action action(*this);
  // With the file as the source the channel changes without an exchange and so cannot fail; no way
  // back is needed.
  if (file_source_) {
    channel_ = channel;
    LoadFromFile();
    return;
  }
  const int previous = channel_;
  // A full copy is needed because ReadChannel replaces the input window in applied_ before a
  // failure of the output window can show.
  const AppliedGeometry known = applied_;
  channel_ = channel;
  if (ReadChannel(Target())) {
    SetInfo(setup_texts::kReadSucceeded);
    return;
  }
  // Set commands still go to the previous channel: their sums count its windows, although an
  // input window read of the new one stays shown.
  channel_ = previous;
  applied_ = known;
  CheckOnly(ids::kChannelRadios, channel_ - 1);
  SetInfo(setup_texts::kReadFailed);
}

void MosaicSetupDialog::OnMode(int mode) {
  CheckOnly(ids::kModeRadios, mode);
  const Action action(*this);
  if (file_source_) {
    mode_ = mode;
    LoadFromFile();
    return;
  }
  bool answered = false;
  Exchange([this, mode, &answered] { answered = SendMosaicMode(*link_, mode); });
  if (!answered) {
    // mode_ has not been changed yet, so it still names the mode to go back to.
    CheckOnly(ids::kModeRadios, mode_);
    SetInfo(setup_texts::kReadFailed);
    return;
  }
  // The device runs the new mode now, whether or not its windows can be read.
  mode_ = mode;
  // ReadChannel runs first, so this text replaces any status its reads left on the information
  // line.
  SetInfo(ReadChannel(Target()) ? setup_texts::kReadSucceeded : setup_texts::kModeSetReadFailed);
}

void MosaicSetupDialog::OnFileSourceBox(bool checked) {
  if (!checked) {
    // The values loaded from the file stay in the boxes; the next channel, mode or Refresh action
    // reads the device again.
    file_source_ = false;
    return;
  }
  const int saved = SavedResolutionIndex(profile_);
  if (saved != opening_.resolution_index) {
    const setup_texts::Question question =
        setup_texts::FileSourceQuestion(language_, opening_.resolution_index, saved);
    if (!AskYesNo(this, question.text, question.caption)) {
      // setChecked() emits no clicked, so refusing does not run this handler a second time.
      // file_source_ has not been set at this point.
      ControlAs<QCheckBox>(ids::kFileSourceBox).setChecked(false);
      return;
    }
  }
  file_source_ = true;
  LoadFromFile();
}

void MosaicSetupDialog::OnRefresh() {
  const Action action(*this);
  // With the file as the source, Refresh reloads the file; it never writes it.
  if (file_source_) {
    LoadFromFile();
    return;
  }
  // After a failure the line keeps what ReadAndShow wrote there.
  if (ReadChannel(Target())) SetInfo(setup_texts::kReadSucceeded);
}

void MosaicSetupDialog::OnSave() {
  const Action action(*this);
  // Saves what the boxes show, including values still pending, and not applied_. Success leaves
  // the information line unchanged.
  const ChannelGeometry boxes{BoxValues(WindowSide::Input), BoxValues(WindowSide::Output)};
  if (!SaveChannel(profile_, mode_, channel_, opening_.resolution_index, boxes))
    SetInfo(setup_texts::kSaveFailed);
}

// True means that boxes, applied_ and preview now show the window just read. On failure none of
// them is touched, and an outcome without a status text leaves the information line alone.
bool MosaicSetupDialog::ReadAndShow(WindowSide side, GeometryTarget target) {
  WindowRead read;
  Exchange([this, side, target, &read] { read = ReadWindow(*link_, side, target); });
  if (read.outcome == GeometryOutcome::Done) {
    ShowRead(side, read.window);
    return true;
  }
  if (const auto status = StatusTextOf(read.outcome)) SetInfo(*status);
  return false;
}

bool MosaicSetupDialog::ReadChannel(GeometryTarget target) {
  // The output window is not read once the input window has failed. If the output fails instead,
  // the input window already shown stays.
  return ReadAndShow(WindowSide::Input, target) && ReadAndShow(WindowSide::Output, target);
}

// The boxes are filled first and the pending marks cleared last, because filling sets them. A
// window of 1024 x 768 at 0,0 fills the boxes with "1024", "768", "0" and "0".
void MosaicSetupDialog::ShowRead(WindowSide side, const WindowGeometry& window) {
  SetBoxes(side, {std::to_string(window.width), std::to_string(window.height),
                  std::to_string(window.hstart), std::to_string(window.vstart)});
  applied_.ReplaceWindow(side, window);
  DrawWindow(side, window);
  SetPendingSide(side, false);
}

void MosaicSetupDialog::LoadFromFile() {
  const ChannelTexts loaded = LoadChannelTexts(profile_, mode_, channel_);
  for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
    SetBoxes(side, side == WindowSide::Input ? loaded.input : loaded.output);
    // The numbers are taken back from the boxes, so applied_ agrees with the texts on show.
    // Nothing is sent to the device.
    applied_.ReplaceWindow(side, BoxValues(side));
    DrawWindow(side, applied_.window(side));
    SetPendingSide(side, false);
  }
}

void MosaicSetupDialog::DrawWindow(WindowSide side, const WindowGeometry& window) {
  const bool input = side == WindowSide::Input;
  const QWidget* frame = Control(input ? ids::kInputFrame : ids::kOutputFrame);
  // geometry() and setGeometry() both work in the coordinates of the parent widget, so the result
  // needs no further shift.
  const PixelRect place = PreviewRect(PixelsOf(frame->geometry()), opening_.resolution, window);
  Control(input ? ids::kInputRect : ids::kOutputRect)
      ->setGeometry(place.x, place.y, std::max(0, place.width), std::max(0, place.height));
}

void MosaicSetupDialog::SetPending(GeometryField field, bool on) {
  pending_[Index(field)] = on;
  SetBackground(*Control(ids::kEditBoxes[Index(field)]), on ? kPendingColour : kAppliedColour);
}

void MosaicSetupDialog::SetPendingSide(WindowSide side, bool on) {
  for (const GeometryField field : FieldsOf(side))
    SetPending(field, on);
}

// The values must come in the order of FieldsOf: width, height, horizontal start, vertical start.
// Boxes whose text changes become pending, which both callers undo afterwards.
void MosaicSetupDialog::SetBoxes(WindowSide side, const std::array<std::string, 4>& values) {
  const std::array fields = FieldsOf(side);
  for (std::size_t k = 0; k < fields.size(); ++k)
    ControlAs<QLineEdit>(ids::kEditBoxes[Index(fields[k])]).setText(FromUtf8(values[k]));
}

WindowGeometry MosaicSetupDialog::BoxValues(WindowSide side) const {
  const std::array fields = FieldsOf(side);
  return {DecimalValue(BoxText(fields[0])), DecimalValue(BoxText(fields[1])),
          DecimalValue(BoxText(fields[2])), DecimalValue(BoxText(fields[3]))};
}

std::string MosaicSetupDialog::BoxText(GeometryField field) const {
  return ControlAs<QLineEdit>(ids::kEditBoxes[Index(field)]).text().toStdString();
}

void MosaicSetupDialog::SetInfo(std::string_view text) {
  ControlAs<QLineEdit>(ids::kInfoLine).setText(FromUtf8(text));
}

// `index` counts from 0, so channel 3 is passed as 2.
void MosaicSetupDialog::CheckOnly(std::span<const ControlId> radios, int index) {
  for (std::size_t k = 0; k < radios.size(); ++k)
    ControlAs<QAbstractButton>(radios[k]).setChecked(static_cast<int>(k) == index);
}

// Runs one exchange and, if the line is down afterwards, reconnects and runs it a second time. The
// callable must therefore be fit to run twice and overwrite its result. There is no third run: a
// failure of the second is left for the caller to find in its result. link_ must hold a value.
void MosaicSetupDialog::Exchange(const std::function<void()>& exchange) {
  RunBlocking(exchange);
  LineRecovery* const recovery = link_->recovery;
  // Without a recovery object, or once a close has been requested, the first result stands.
  if (recovery == nullptr || opening_stop_.stop_requested() || !recovery->LineDown()) return;
  SetInfo(setup_texts::kLinkLost);
  bool back = false;
  RunBlocking([this, recovery, &back] { back = recovery->BringBack(opening_stop_.get_token()); });
  // The result of the first run stays with the caller, which reports the failure its own way.
  if (!back) return;
  SetInfo(setup_texts::kLinkRestored);
  RunBlocking(exchange);
}

void MosaicSetupDialog::ShowMessage(const Bilingual& text) {
  ShowInformation(this, text.In(language_), texts::kApplicationName);
}

}  // namespace tarvik
