#pragma once
// The sample pictures shipped in "Samples" beside the executable: recorded in
// the settings at start-up, loaded into the list on request.

#include "app/handler_context.h"

namespace pictograve {

// Start-up steps 7 and 8: records the samples when "Snapshot" reads as "".
void RecordSampleFilesAtStartUp(HandlerContext& context);

// "Load Sample/Example Files".
void PushButton6_Click(HandlerContext& context);

}  // namespace pictograve
