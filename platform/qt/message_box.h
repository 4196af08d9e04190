#pragma once

#include <QWidget>
#include <string_view>

namespace tarvik {

// Modal message boxes with the Windows buttons; texts are UTF-8.
bool AskYesNo(QWidget* parent, std::string_view text, std::string_view caption);
void ShowInformation(QWidget* parent, std::string_view text, std::string_view caption);

}  // namespace tarvik
