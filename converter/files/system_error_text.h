#pragma once

#include <cstring>
#include <string>

namespace pictograve::convert {

inline std::string system_error_text(int error)
{
    return std::strerror(error);
}

}  // namespace pictograve::convert
