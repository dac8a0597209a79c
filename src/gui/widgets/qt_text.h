/*
 * Converts text between the core's UTF-8 std::string or std::filesystem::path and Qt's QString.
 * Paths go through UTF-8 bytes in both directions.
 */
#pragma once
// Conversions between the core's UTF-8 texts and paths and Qt's strings.
#include <QString>
#include <filesystem>
#include <string>

namespace qx::gui {

inline QString qs(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
inline std::string utf8(const QString& text) {
    return text.toStdString();
}

inline QString path_qs(const std::filesystem::path& path) {
    // The UTF-8 form of the path is read as plain chars and passed with its explicit length.
    const std::u8string text = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::filesystem::path to_path(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size())));
}

} // namespace qx::gui
