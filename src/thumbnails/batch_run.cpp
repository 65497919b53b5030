#include "thumbnails/batch_run.h"

namespace pictograve {

void BatchRun::PushButton2_Click() {}

}  // namespace pictograve
