/*
 * Lets the user edit one plan in a modal dialog and hands back what stood in it at OK. The
 * constructor fills the lists, sets the defaults for today, lays a given plan over them and only
 * then connects the handlers. From there the handlers keep the effect and value members in step
 * with the radio buttons, while the date, time and text boxes are read only at OK. OnOk gathers
 * everything into the result before it accepts, so the result means something only after the
 * dialog was accepted.
 */
#include "schedule/window/plan_editor_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <iterator>

#include "schedule/plan_dialog_ids.h"
#include "schedule/plan_dialog_texts.h"
#include "schedule/plan_texts.h"
#include "schedule/window/program_dialog_table.h"

namespace tarvik {

namespace ids = plan_dialog;
namespace texts = plan_dialog::texts;

namespace {

constexpr int kDaysInLongestMonth = 31;
// Levels run from 0 to 16.
constexpr int kBrightnessLevels = 17;

QDate DateOf(WallTime wall) {
  const LocalDateTime f = WallFields(wall);
  return QDate(f.year, f.month, f.day);
}

QTime TimeOf(WallTime wall) {
  const LocalDateTime f = WallFields(wall);
  return QTime(f.hour, f.minute, f.second);
}

}  // namespace

PlanEditorDialog::PlanEditorDialog(PlanKind kind, const std::optional<PlanItem>& given,
                                   const Clock& clock, Language language, QWidget* parent)
    : QDialog(parent), controls_(BuildControls(*this, PlanEditorSpec())) {
  // CustomizeWindowHint drops the default title bar hints, so the window has just the title and
  // the close button named here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // The lists must be filled before anything is selected in them. Effect 0 and source 0 are ticked
  // to match the initial values of effect_ and value_.
  FillLists();
  TickOnly(ids::kEffectRadios, 0);
  TickOnly(ids::kSourceRadios, 0);
  EnableByKind(kind);

  // One reading of the clock serves both members, so they cannot fall on different days around
  // midnight.
  date_ = time_ = WallOfInstant(clock.NowSeconds());
  ShowDateAndTime();
  const LocalDateTime today = WallFields(date_);
  // Has to follow ShowDateAndTime, which writes the still empty member texts into both boxes. The
  // month list starts at day 1, so day 7 is index 6, shown as "07".
  ControlAs<QComboBox>(ids::kWeekdayBox).setCurrentIndex(today.weekday);
  ControlAs<QComboBox>(ids::kMonthDayBox).setCurrentIndex(today.day - 1);
  if (given) TakeOver(kind, *given);
  SetTexts(language);

  // `effect` is captured by value because the loop variable is gone when the click comes. Only
  // clicked is connected, which setChecked does not emit, so TickOnly can be called from the
  // handlers without calling them again.
  for (int effect = 0; effect < static_cast<int>(std::size(ids::kEffectRadios)); ++effect) {
    connect(&ControlAs<QAbstractButton>(ids::kEffectRadios[effect]), &QAbstractButton::clicked,
            this, [this, effect] { OnEffect(effect); });
  }
  for (int source = 0; source < static_cast<int>(std::size(ids::kSourceRadios)); ++source) {
    connect(&ControlAs<QAbstractButton>(ids::kSourceRadios[source]), &QAbstractButton::clicked,
            this, [this, source] { OnSource(source); });
  }
  // activated comes from the user's choice only, so the selection made by FillLists never reaches
  // value_. A typed level is picked up by ShownValue instead.
  connect(&ControlAs<QComboBox>(ids::kBrightnessList), &QComboBox::activated, this,
          [this](int index) { value_ = static_cast<std::int8_t>(index); });
  auto* ok = &ControlAs<QPushButton>(ids::kOkButton);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &PlanEditorDialog::OnOk);
}

QWidget* PlanEditorDialog::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void PlanEditorDialog::FillLists() {
  QStringList weekdays;
  // The first day number without a text ends the list, so the count of weekdays is set by
  // WeekdayText alone.
  for (int day = 0; !WeekdayText(day).empty(); ++day)
    weekdays << QString::fromUtf8(WeekdayText(day));
  QStringList month_days;
  for (int day = 1; day <= kDaysInLongestMonth; ++day)
    month_days << QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
  QStringList levels;
  for (int level = 0; level < kBrightnessLevels; ++level)
    levels << QString::number(level);
  ControlAs<QComboBox>(ids::kWeekdayBox).addItems(weekdays);
  ControlAs<QComboBox>(ids::kMonthDayBox).addItems(month_days);
  auto* brightness = &ControlAs<QComboBox>(ids::kBrightnessList);
  brightness->addItems(levels);
  // Filling an empty combo box selects its first item; this undoes it, so level 0 does not look
  // chosen.
  brightness->setCurrentIndex(-1);
}

// At most one of the three is enabled. A Day plan needs none of them and leaves only the time to
// set.
void PlanEditorDialog::EnableByKind(PlanKind kind) {
  Control(ids::kDatePicker)->setEnabled(kind == PlanKind::Once);
  Control(ids::kWeekdayBox)->setEnabled(kind == PlanKind::Week);
  Control(ids::kMonthDayBox)->setEnabled(kind == PlanKind::Month);
}

void PlanEditorDialog::ShowDateAndTime() {
  ControlAs<QDateEdit>(ids::kDatePicker).setDate(DateOf(date_));
  ControlAs<QTimeEdit>(ids::kTimePicker).setTime(TimeOf(time_));
  ControlAs<QComboBox>(ids::kWeekdayBox).setEditText(QString::fromUtf8(weekday_text_));
  ControlAs<QComboBox>(ids::kMonthDayBox).setEditText(QString::fromUtf8(month_day_text_));
}

// Only the field that belongs to `kind` is taken over. The others keep their defaults: today's
// date, and empty texts that ShowDateAndTime then writes over the weekday and month day chosen by
// the constructor.
void PlanEditorDialog::TakeOver(PlanKind kind, const PlanItem& given) {
  time_ = given.time;
  if (kind == PlanKind::Week) weekday_text_ = given.weekdayText;
  if (kind == PlanKind::Month) month_day_text_ = given.monthDayText;
  if (kind == PlanKind::Once) date_ = given.date;
  ShowDateAndTime();

  // A damaged plan's codes are cut to the editor's 8 bits, as the device's commands are.
  effect_ = static_cast<std::int8_t>(given.effect);
  // Only the low 8 bits survive, read as signed: 300 becomes 44 and 200 becomes -56.
  value_ = static_cast<std::int8_t>(given.value);
  if (effect_ == static_cast<std::int8_t>(PlanEffect::Brightness)) {
    // Sets the text and not the index, which is why ShownValue looks the level up by its text.
    ControlAs<QComboBox>(ids::kBrightnessList).setEditText(QString::number(value_));
  } else {
    TickOnly(ids::kSourceRadios, value_);
  }
  TickOnly(ids::kEffectRadios, effect_);
  ApplyEffectRule();
}

void PlanEditorDialog::SetTexts(Language language) {
  setWindowTitle(QString::fromUtf8(texts::kEditorCaption.In(language)));
  ControlAs<QLabel>(ids::kQuestionText)
      .setText(QString::fromUtf8(texts::kEditorQuestion.In(language)));
  ControlAs<QLabel>(ids::kWeekdayLabel)
      .setText(QString::fromUtf8(texts::kWeekdayLabel.In(language)));
  ControlAs<QLabel>(ids::kMonthDayLabel)
      .setText(QString::fromUtf8(texts::kMonthDayLabel.In(language)));
  ControlAs<QGroupBox>(ids::kEffectGroup)
      .setTitle(QString::fromUtf8(texts::kEffectGroup.In(language)));
  ControlAs<QGroupBox>(ids::kSourceGroup)
      .setTitle(QString::fromUtf8(texts::kSourceGroup.In(language)));
}

void PlanEditorDialog::OnEffect(int effect) {
  effect_ = static_cast<std::int8_t>(effect);
  TickOnly(ids::kEffectRadios, effect);
  ApplyEffectRule();
}

void PlanEditorDialog::OnSource(int source) {
  value_ = static_cast<std::int8_t>(source);
  TickOnly(ids::kSourceRadios, source);
}

// Source buttons and level list exclude each other. An effect code that is neither Cut nor Fade,
// known or not, enables the list.
void PlanEditorDialog::ApplyEffectRule() {
  const bool source = effect_ == static_cast<std::int8_t>(PlanEffect::Cut) ||
                      effect_ == static_cast<std::int8_t>(PlanEffect::Fade);
  for (const ControlId id : ids::kSourceRadios)
    Control(id)->setEnabled(source);
  Control(ids::kBrightnessList)->setEnabled(!source);
}

void PlanEditorDialog::TickOnly(std::span<const ControlId> group, int position) {
  for (int k = 0; k < static_cast<int>(group.size()); ++k) {
    ControlAs<QAbstractButton>(group[static_cast<std::size_t>(k)]).setChecked(k == position);
  }
}

// Reads the controls rather than trusting value_, which may still hold a number from before the
// effect was changed. value_ is the fallback when no source is ticked, the level text matches
// nothing or the effect code is none of the three.
std::int8_t PlanEditorDialog::ShownValue() const {
  switch (static_cast<PlanEffect>(effect_)) {
    case PlanEffect::Cut:
    case PlanEffect::Fade:
      for (int k = 0; k < static_cast<int>(std::size(ids::kSourceRadios)); ++k) {
        if (ControlAs<QAbstractButton>(ids::kSourceRadios[k]).isChecked())
          return static_cast<std::int8_t>(k);
      }
      break;
    case PlanEffect::Brightness: {
      auto* list = &ControlAs<QComboBox>(ids::kBrightnessList);
      // The level the box shows, chosen or typed; a text that names no level changes nothing.
      const int level = list->findText(list->currentText(), Qt::MatchExactly);
      // Item k carries the text k, so the index found is the level itself: "5" gives 5, while "05"
      // matches no item and falls back to value_.
      if (level >= 0) return static_cast<std::int8_t>(level);
      break;
    }
  }
  return value_;
}

// Nothing is validated here. accept() comes last because it ends exec() in the caller, which then
// reads the result.
void PlanEditorDialog::OnOk() {
  const QDate date = ControlAs<QDateEdit>(ids::kDatePicker).date();
  const QTime time = ControlAs<QTimeEdit>(ids::kTimePicker).time();
  result_.effect = effect_;
  result_.value = ShownValue();
  // The picker supplies the day and date_ the time of day, so a modified Once plan keeps the time
  // part its date came with. If no wall time can be made from the picked day, the day of date_
  // stands.
  result_.date = MakeWallTime(date.year(), date.month(), date.day()).value_or(WallDate(date_)) +
                 WallTimeOfDay(date_);
  // The reverse of the date: the day part of time_ stays and the picker gives the seconds since
  // midnight. For 08:30:15 that is 28800 + 1800 + 15 = 30615.
  result_.time = WallDate(time_) + time.hour() * 3600 + time.minute() * 60 + time.second();
  result_.weekdayText = ControlAs<QComboBox>(ids::kWeekdayBox).currentText().toStdString();
  result_.monthDayText = ControlAs<QComboBox>(ids::kMonthDayBox).currentText().toStdString();
  accept();
}

}  // namespace tarvik
