#include "anthropic/response.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(AnthropicResponse);
// A web search call's input, read from the value a call block keeps and written
// as one, or as the text a stream streams.
template AnthropicWebSearchInput read_from_value<AnthropicWebSearchInput>(JsonValue&&);
template JsonValue to_json_value<AnthropicWebSearchInput>(const AnthropicWebSearchInput&);
template void write_json_text<AnthropicWebSearchInput>(const AnthropicWebSearchInput&,
                                                       std::string&);

}  // namespace vantorel
