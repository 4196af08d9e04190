#pragma once

#include <string>

namespace tarvik {

// The name of the event that asks the service of process `process_id` to read its settings
// again: a console program has no SIGHUP, and Ctrl+Break already means "end" to an operator.
// Any program of the same session may set it (PowerShell:
// [Threading.EventWaitHandle]::OpenExisting("Local\TarvikControl.Reload.1234").Set()).
std::wstring ReloadEventName(unsigned long process_id);

}  // namespace tarvik
