#pragma once

#include <QString>

namespace pictograve {

// True when a folder name holds a character the scan will not enter: a code
// below 32, from 127 to 159, or "?" (63).
bool HasUnsafeCharacters(const QString& name);

}  // namespace pictograve
