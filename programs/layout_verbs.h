#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/language.h"
#include "layouts/wall_layouts_texts.h"
#include "remote/remote_call.h"

namespace tarvik {

// Remote control's wall-layout verbs that need no line, over the Wall layouts dialog's own
// store, file code and texts. Every text a browser shows comes in both languages as
// {"zh":...,"en":...}: "info" is what the dialog's information line would say, "rows" its
// difference table ({"zh":[[7 cells]],"en":[...]}, in the order of its columns). Any thread.

// An uploaded file is capped as a request's body is.
inline constexpr std::size_t kLayoutUploadMaxBytes = 64 * 1024;

nlohmann::json BothLanguages(const std::function<std::string(Language)>& text);
nlohmann::json BothLanguages(const Bilingual& text);
nlohmann::json RowsJson(
    const std::function<std::vector<wall_layouts::texts::DifferenceRow>(Language)>& rows);

// 400 bad-name with the dialog's reason, or nothing when the name is one.
std::optional<remote::Reply> NameRefusal(const std::string& name);

// {"layouts":[{"name","model","resolution","read_at","complete","missing_channels"?,"note",
//   "questions":{"put_back","replace","delete"}} or {"name","problem"}],"texts":{...}}: the
// store as the dialog lists it, with the dialog's words.
remote::Reply ListLayouts(const std::filesystem::path& settings_file);

// The body of a compare: {} for the device, {"with":"<name>"} for another layout of the store;
// the name that it names, or why the body is refused.
std::variant<std::optional<std::string>, remote::Reply> CompareWith(const nlohmann::json& fields);
// Two layouts of the store: {"rows","sides":[first,second],"same","info"}.
remote::Reply CompareTwoLayouts(const std::filesystem::path& settings_file,
                                const std::string& first, const std::string& second);

// The layout's file removed; the list as it then is.
remote::Reply DeleteLayout(const std::filesystem::path& settings_file, const std::string& name);
// {"layout","file_name","file"}: the file Save to file writes of the layout.
remote::Reply DownloadLayout(const std::filesystem::path& settings_file, const std::string& name);
// {"file":"<text>","replace":bool}: the text read as Open file reads a file and kept under the
// name, an existing layout only with "replace":true; the list as it then is.
remote::Reply UploadLayout(const std::filesystem::path& settings_file, const std::string& name,
                           const nlohmann::json& fields);

}  // namespace tarvik
