/*
 * Describes the about box as constant data, two centred labels under a caption, for a dialog
 * builder to read.
 */
#include "app/window/about_box_table.h"

#include "resources/bitmaps.h"

namespace tarvik {

namespace {

constexpr ControlSpec kControls[] = {
    {about_box::kVersionText, ControlKind::CenteredLabel, "Tarvik  V2.63 ", 10, 10, 140, 8},
    {about_box::kDateText, ControlKind::CenteredLabel, "2015/07/23", 10, 24, 140, 8},
};

}  // namespace

const DialogSpec& AboutBoxSpec() {
  bitmaps::RegisterBitmaps();
  // Static, so the reference stays valid after the return.
  static constexpr DialogSpec kSpec{"关于 TarvikControl", 160, 43, kControls};
  return kSpec;
}

}  // namespace tarvik
