#include "samples/sample_files.h"

namespace pictograve {

void RecordSampleFilesAtStartUp(HandlerContext&) {}

void PushButton6_Click(HandlerContext&) {}

}  // namespace pictograve
