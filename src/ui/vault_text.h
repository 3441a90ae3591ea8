#pragma once
// Texts the vault holds (file names, the rules' messages), which are UTF-8, as Qt strings.

#include <QString>

#include <string_view>

namespace ui {

[[nodiscard]] inline QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace ui
