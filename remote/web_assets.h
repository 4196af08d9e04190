#pragma once

#include <span>
#include <string_view>

namespace tarvik::remote {

// A file of the browser panel, built into the program and served from memory.
struct WebAsset {
  std::string_view path;          // "/", "/app.js"
  std::string_view content_type;  // "text/html; charset=utf-8"
  std::string_view body;
  std::string_view etag;  // a quoted hash of the body
};

std::span<const WebAsset> WebAssets();
// The asset served at `path`, or none.
const WebAsset* FindWebAsset(std::string_view path);

}  // namespace tarvik::remote
