#pragma once
// A plain Russian report of a file that could not be read or written.

#include <QString>

#include <filesystem>
#include <system_error>

namespace ui {

// The reason for a failed file operation, in Russian.
QString reasonText(std::error_code error);

// "Не удалось <action> файл «name»:" and the reason, in an application window
// titled "Ошибка" with a button that closes it.
void openFailureWindow(const QString& action, const std::filesystem::path& file, std::error_code error);

} // namespace ui
