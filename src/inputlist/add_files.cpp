#include "inputlist/add_files.h"

namespace pictograve {

void PushButton1_Click(HandlerContext&) {}

void AddDroppedPaths(HandlerContext&, const QStringList&) {}

void PushButton3_Click(HandlerContext&) {}

}  // namespace pictograve
