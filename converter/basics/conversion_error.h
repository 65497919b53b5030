#pragma once

#include <stdexcept>

namespace pictograve::convert {

// Ends a conversion; what() is the reason printed after the file name.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pictograve::convert
