/*
 * Describes the connecting box as a fixed table of a picture and a text line, and registers the
 * bitmaps before handing that table out.
 */
#include "app/window/progress_box_table.h"

#include "resources/bitmaps.h"

namespace tarvik {

namespace {

constexpr ControlSpec kControls[] = {
    {progress_box::kHandPicture, ControlKind::Picture, bitmaps::kPointingHand, 5, 4, 29, 22},
    {progress_box::kConnectingText, ControlKind::Label,
     "Connecting device，Please waiting.........", 40, 11, 178, 8},
};

}  // namespace

const DialogSpec& ProgressBoxSpec() {
  bitmaps::RegisterBitmaps();
  static constexpr DialogSpec kSpec{"", 222, 30, kControls};
  return kSpec;
}

}  // namespace tarvik
