// Program texts are UTF-8 in std::string; Qt wants QString.
#pragma once
#include <QString>

#include <string_view>

namespace ui {

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace ui
