#pragma once

#include <array>
#include <cstdint>

#include "link/commands.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// The eight values that are edited and sent one at a time, in the order of the Saving buttons.
enum class GeometryField : std::uint8_t {
  InputWidth,
  InputHeight,
  InputHStart,
  InputVStart,
  OutputWidth,
  OutputHeight,
  OutputHStart,
  OutputVStart,
};
inline constexpr int kGeometryFields = 8;

// Which side of the resolution an upper bound is counted from.
enum class ResolutionAxis : std::uint8_t { Width, Height };

// The three bounds of a field against the resolution ResW x ResH and the AppliedGeometry:
//   value >= lower
//   value <= Res + alone_above
//   value + applied partner <= Res + sum_above
// where Res is ResW or ResH by `axis`. On the output side a start may be negative, and the sum
// bound counts the start (the value or the partner, whichever is the start) by its absolute size.
struct FieldBounds {
  std::int32_t lower;
  ResolutionAxis axis;
  std::int32_t alone_above;
  GeometryField partner;
  std::int32_t sum_above;
  bool absolute_start;
};

// Everything the program knows of one field.
struct GeometryFieldTraits {
  GeometryField field;
  WindowSide side;
  std::int32_t WindowGeometry::*member;
  std::uint8_t set_command;  // byte 2 of the set request
  // Added to the value in the set request, so that the device never receives a negative value.
  std::int32_t line_offset;
  FieldBounds bounds;
};

// Every field in the order of GeometryField.
inline constexpr std::array<GeometryFieldTraits, kGeometryFields> kGeometryFieldTraits{{
    {GeometryField::InputWidth,
     WindowSide::Input,
     &WindowGeometry::width,
     command::kSetInputWidth,
     0,
     {128, ResolutionAxis::Width, 32, GeometryField::InputHStart, 32, false}},
    {GeometryField::InputHeight,
     WindowSide::Input,
     &WindowGeometry::height,
     command::kSetInputHeight,
     0,
     {128, ResolutionAxis::Height, 8, GeometryField::InputVStart, 8, false}},
    {GeometryField::InputHStart,
     WindowSide::Input,
     &WindowGeometry::hstart,
     command::kSetInputHStart,
     0,
     {0, ResolutionAxis::Width, 32, GeometryField::InputWidth, 32, false}},
    // The start alone stops at ResH, its sum with the height at ResH + 8: the device's own limits.
    {GeometryField::InputVStart,
     WindowSide::Input,
     &WindowGeometry::vstart,
     command::kSetInputVStart,
     0,
     {0, ResolutionAxis::Height, 0, GeometryField::InputHeight, 8, false}},
    {GeometryField::OutputWidth,
     WindowSide::Output,
     &WindowGeometry::width,
     command::kSetOutputWidth,
     0,
     {128, ResolutionAxis::Width, 32, GeometryField::OutputHStart, 64, true}},
    {GeometryField::OutputHeight,
     WindowSide::Output,
     &WindowGeometry::height,
     command::kSetOutputHeight,
     0,
     {128, ResolutionAxis::Height, 8, GeometryField::OutputVStart, 16, true}},
    {GeometryField::OutputHStart,
     WindowSide::Output,
     &WindowGeometry::hstart,
     command::kSetOutputHStart,
     32,
     {-32, ResolutionAxis::Width, 64, GeometryField::OutputWidth, 64, true}},
    {GeometryField::OutputVStart,
     WindowSide::Output,
     &WindowGeometry::vstart,
     command::kSetOutputVStart,
     8,
     {-8, ResolutionAxis::Height, 16, GeometryField::OutputHeight, 16, true}},
}};

constexpr const GeometryFieldTraits& TraitsOf(GeometryField field) {
  return kGeometryFieldTraits[static_cast<std::size_t>(field)];
}

// The four fields of one side, in the order width, height, horizontal start, vertical start.
constexpr std::array<GeometryField, 4> FieldsOf(WindowSide side) {
  return side == WindowSide::Input
             ? std::array{GeometryField::InputWidth, GeometryField::InputHeight,
                          GeometryField::InputHStart, GeometryField::InputVStart}
             : std::array{GeometryField::OutputWidth, GeometryField::OutputHeight,
                          GeometryField::OutputHStart, GeometryField::OutputVStart};
}

constexpr std::int32_t ValueOf(const ChannelGeometry& geometry, GeometryField field) {
  const GeometryFieldTraits& traits = TraitsOf(field);
  return geometry.window(traits.side).*traits.member;
}

constexpr void SetValue(ChannelGeometry& geometry, GeometryField field, std::int32_t value) {
  const GeometryFieldTraits& traits = TraitsOf(field);
  geometry.window(traits.side).*traits.member = value;
}

}  // namespace tarvik
