#pragma once

#include "app/language.h"

// What a failed geometry exchange says on the information line of Mosaic Setup and Fast Mosaic.
namespace tarvik::geometry_texts {

inline constexpr Bilingual kNotAnswered{"操作失败", "Setup failed"};
inline constexpr Bilingual kDeviceBusy{"当前设备繁忙，请稍后再发送",
                                       "The device is busy, please sent later"};

}  // namespace tarvik::geometry_texts
