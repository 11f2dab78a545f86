#include "notify/uSendMail.h"

namespace vorsa {

void sendReportAfterBatch() {}

}  // namespace vorsa
