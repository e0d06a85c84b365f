// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit's texts to and from UTF-8, the form texts take in the parts without the toolkit.

#include <QString>
#include <string>

namespace platform {

inline QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
inline std::string toUtf8(const QString& text) { return text.toStdString(); }

} // namespace platform
