#pragma once
// Text between the computing code (UTF-8 std::string) and the windows (QString).
#include <QByteArray>
#include <QString>
#include <string>

namespace corvane::ui {

inline QString toQ(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string fromQ(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

} // namespace corvane::ui
