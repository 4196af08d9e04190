#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvik {

// A body's first field that is not among `known`, or none.
inline std::optional<std::string_view> UnknownField(const nlohmann::json& fields,
                                                    std::span<const std::string_view> known) {
  for (const auto& [key, value] : fields.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) return key;
  }
  return std::nullopt;
}

inline std::optional<std::string_view> UnknownField(const nlohmann::json& fields,
                                                    std::initializer_list<std::string_view> known) {
  return UnknownField(fields, std::span(known.begin(), known.size()));
}

// A value as the dialogs' edit boxes hold it: the text typed, or a whole number written out.
inline std::optional<std::string> BoxText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  return std::nullopt;
}

}  // namespace tarvik
