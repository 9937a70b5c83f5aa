/*
 * Instantiates reading and writing for the Open Responses request body.
 */
#include "open_responses/request.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(OpenResponsesRequest);

}  // namespace vantorel
