#include "inputlist/unsafe_names.h"

#include <QList>

namespace pictograve {

bool HasUnsafeCharacters(const QString& name) {
  for (const uint code : QStringView(name).toUcs4()) {
    if (code < 32 || (code >= 127 && code <= 159) || code == uint('?')) return true;
  }
  return false;
}

}  // namespace pictograve
