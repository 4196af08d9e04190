#pragma once

#include "app/language.h"
#include "app/link_texts.h"

// What a failed geometry exchange says on the information line of Mosaic Setup and Fast Mosaic.
namespace tarvik::geometry_texts {

inline constexpr Bilingual kNotAnswered{"操作失败", "Setup failed"};
// The same words as the main window's status line says for a busy command.
inline constexpr Bilingual kDeviceBusy = link_texts::kDeviceBusy;

}  // namespace tarvik::geometry_texts
