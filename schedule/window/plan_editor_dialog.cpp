#include "schedule/window/plan_editor_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <iterator>

#include "resources/program_dialog_table.h"
#include "schedule/plan_dialog_ids.h"
#include "schedule/plan_dialog_texts.h"
#include "schedule/plan_texts.h"

namespace tarvik {

namespace ids = plan_dialog;
namespace texts = plan_dialog::texts;

namespace {

constexpr int kDaysInLongestMonth = 31;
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

CAddPlan::CAddPlan(PlanKind kind, const std::optional<PlanItem>& given, const Clock& clock,
                   Language language, QWidget* parent)
    : QDialog(parent), controls_(BuildControls(*this, PlanEditorSpec())) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  FillLists();
  TickOnly(ids::kEffectRadios, 0);
  TickOnly(ids::kSourceRadios, 0);
  EnableByKind(kind);

  date_ = time_ = WallOfInstant(clock.NowSeconds());
  ShowDateAndTime();
  const LocalDateTime today = WallFields(date_);
  qobject_cast<QComboBox*>(Control(ids::kWeekdayBox))->setCurrentIndex(today.weekday);
  qobject_cast<QComboBox*>(Control(ids::kMonthDayBox))->setCurrentIndex(today.day - 1);
  if (given) TakeOver(kind, *given);
  SetTexts(language);

  for (int effect = 0; effect < static_cast<int>(std::size(ids::kEffectRadios)); ++effect) {
    connect(qobject_cast<QAbstractButton*>(Control(ids::kEffectRadios[effect])),
            &QAbstractButton::clicked, this, [this, effect] { OnEffect(effect); });
  }
  for (int source = 0; source < static_cast<int>(std::size(ids::kSourceRadios)); ++source) {
    connect(qobject_cast<QAbstractButton*>(Control(ids::kSourceRadios[source])),
            &QAbstractButton::clicked, this, [this, source] { OnSource(source); });
  }
  connect(qobject_cast<QComboBox*>(Control(ids::kBrightnessList)), &QComboBox::activated, this,
          [this](int index) { value_ = static_cast<std::int8_t>(index); });
  auto* ok = qobject_cast<QPushButton*>(Control(ids::kOkButton));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CAddPlan::OnOk);
}

QWidget* CAddPlan::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void CAddPlan::FillLists() {
  QStringList weekdays;
  for (int day = 0; !WeekdayText(day).empty(); ++day)
    weekdays << QString::fromUtf8(WeekdayText(day));
  QStringList month_days;
  for (int day = 1; day <= kDaysInLongestMonth; ++day)
    month_days << QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
  QStringList levels;
  for (int level = 0; level < kBrightnessLevels; ++level)
    levels << QString::number(level);
  qobject_cast<QComboBox*>(Control(ids::kWeekdayBox))->addItems(weekdays);
  qobject_cast<QComboBox*>(Control(ids::kMonthDayBox))->addItems(month_days);
  auto* brightness = qobject_cast<QComboBox*>(Control(ids::kBrightnessList));
  brightness->addItems(levels);
  brightness->setCurrentIndex(-1);
}

void CAddPlan::EnableByKind(PlanKind kind) {
  Control(ids::kDatePicker)->setEnabled(kind == PlanKind::Once);
  Control(ids::kWeekdayBox)->setEnabled(kind == PlanKind::Week);
  Control(ids::kMonthDayBox)->setEnabled(kind == PlanKind::Month);
}

void CAddPlan::ShowDateAndTime() {
  qobject_cast<QDateEdit*>(Control(ids::kDatePicker))->setDate(DateOf(date_));
  qobject_cast<QTimeEdit*>(Control(ids::kTimePicker))->setTime(TimeOf(time_));
  qobject_cast<QComboBox*>(Control(ids::kWeekdayBox))
      ->setEditText(QString::fromUtf8(weekday_text_));
  qobject_cast<QComboBox*>(Control(ids::kMonthDayBox))
      ->setEditText(QString::fromUtf8(month_day_text_));
}

void CAddPlan::TakeOver(PlanKind kind, const PlanItem& given) {
  time_ = given.time;
  if (kind == PlanKind::Week) weekday_text_ = given.weekdayText;
  if (kind == PlanKind::Month) month_day_text_ = given.monthDayText;
  if (kind == PlanKind::Once) date_ = given.date;
  ShowDateAndTime();

  // A damaged plan's codes are cut to the editor's 8 bits, as the device's commands are.
  effect_ = static_cast<std::int8_t>(given.effect);
  value_ = static_cast<std::int8_t>(given.value);
  if (effect_ == static_cast<std::int8_t>(PlanEffect::Brightness)) {
    qobject_cast<QComboBox*>(Control(ids::kBrightnessList))->setEditText(QString::number(value_));
  } else {
    TickOnly(ids::kSourceRadios, value_);
  }
  TickOnly(ids::kEffectRadios, effect_);
  ApplyEffectRule();
}

void CAddPlan::SetTexts(Language language) {
  setWindowTitle(QString::fromUtf8(texts::kEditorCaption.In(language)));
  qobject_cast<QLabel*>(Control(ids::kQuestionText))
      ->setText(QString::fromUtf8(texts::kEditorQuestion.In(language)));
  qobject_cast<QLabel*>(Control(ids::kWeekdayLabel))
      ->setText(QString::fromUtf8(texts::kWeekdayLabel.In(language)));
  qobject_cast<QLabel*>(Control(ids::kMonthDayLabel))
      ->setText(QString::fromUtf8(texts::kMonthDayLabel.In(language)));
  qobject_cast<QGroupBox*>(Control(ids::kEffectGroup))
      ->setTitle(QString::fromUtf8(texts::kEffectGroup.In(language)));
  qobject_cast<QGroupBox*>(Control(ids::kSourceGroup))
      ->setTitle(QString::fromUtf8(texts::kSourceGroup.In(language)));
}

void CAddPlan::OnEffect(int effect) {
  effect_ = static_cast<std::int8_t>(effect);
  TickOnly(ids::kEffectRadios, effect);
  ApplyEffectRule();
}

void CAddPlan::OnSource(int source) {
  value_ = static_cast<std::int8_t>(source);
  TickOnly(ids::kSourceRadios, source);
}

void CAddPlan::ApplyEffectRule() {
  const bool source = effect_ == static_cast<std::int8_t>(PlanEffect::Cut) ||
                      effect_ == static_cast<std::int8_t>(PlanEffect::Fade);
  for (const ControlId id : ids::kSourceRadios)
    Control(id)->setEnabled(source);
  Control(ids::kBrightnessList)->setEnabled(!source);
}

void CAddPlan::TickOnly(std::span<const ControlId> group, int position) {
  for (int k = 0; k < static_cast<int>(group.size()); ++k) {
    qobject_cast<QAbstractButton*>(Control(group[static_cast<std::size_t>(k)]))
        ->setChecked(k == position);
  }
}

std::int8_t CAddPlan::ShownValue() const {
  switch (static_cast<PlanEffect>(effect_)) {
    case PlanEffect::Cut:
    case PlanEffect::Fade:
      for (int k = 0; k < static_cast<int>(std::size(ids::kSourceRadios)); ++k) {
        if (qobject_cast<QAbstractButton*>(Control(ids::kSourceRadios[k]))->isChecked())
          return static_cast<std::int8_t>(k);
      }
      break;
    case PlanEffect::Brightness: {
      auto* list = qobject_cast<QComboBox*>(Control(ids::kBrightnessList));
      // The level the box shows, chosen or typed; a text that names no level changes nothing.
      const int level = list->findText(list->currentText(), Qt::MatchExactly);
      if (level >= 0) return static_cast<std::int8_t>(level);
      break;
    }
  }
  return value_;
}

void CAddPlan::OnOk() {
  const QDate date = qobject_cast<QDateEdit*>(Control(ids::kDatePicker))->date();
  const QTime time = qobject_cast<QTimeEdit*>(Control(ids::kTimePicker))->time();
  result_.effect = effect_;
  result_.value = ShownValue();
  result_.date = MakeWallTime(date.year(), date.month(), date.day()).value_or(WallDate(date_)) +
                 WallTimeOfDay(date_);
  result_.time = WallDate(time_) + time.hour() * 3600 + time.minute() * 60 + time.second();
  result_.weekdayText =
      qobject_cast<QComboBox*>(Control(ids::kWeekdayBox))->currentText().toStdString();
  result_.monthDayText =
      qobject_cast<QComboBox*>(Control(ids::kMonthDayBox))->currentText().toStdString();
  accept();
}

}  // namespace tarvik
