/*
 * Instantiates reading and writing for the whole response record.
 */
#include "open_responses/response.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(OpenResponsesResponse);

}  // namespace vantorel
