#pragma once

#include <QString>

namespace pictograve {

// True when path is a symbolic link to the folder that holds it or to one of
// that folder's ancestors. Entering such a link leads back into the tree
// being scanned; two of them in one tree double the paths at every level.
bool IsLinkBackIntoItsAncestry(const QString& path);

}  // namespace pictograve
