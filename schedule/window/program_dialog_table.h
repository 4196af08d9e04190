#pragma once

#include "platform/qt/control_table.h"
#include "schedule/plan_item.h"

namespace tarvik {

// The Program dialog, dialog 144: the tab control of the plan pages and Exit.
const DialogSpec& ProgramDialogSpec();

// A plan page, dialogs 145 to 148: the kind's list and its Add, Modify and Delete.
const DialogSpec& PlanPageSpec(PlanKind kind);

// The plan editor, dialog 149.
const DialogSpec& PlanEditorSpec();

}  // namespace tarvik
