/*
 * Lays the usage a message_delta carries over the usage held since message_start, and turns a full
 * usage back into the delta form. A field the delta leaves absent keeps its held value, except
 * output_tokens, which the delta always carries.
 */
#include "anthropic/convert/stream_usage.h"

#include <optional>
#include <utility>

#include "de/describe.h"

namespace vantorel {

namespace {

template <class T>
void lay(std::optional<T>& held, const std::optional<T>& delta) {
  if (delta) held = *delta;
}

}  // namespace

// A field added to the usage must be laid over here too.
static_assert(field_count<AnthropicUsage>() == 9);

void lay_message_delta_usage(AnthropicUsage& held, const AnthropicMessageDeltaUsage& delta) {
  if (delta.input_tokens) held.input_tokens = *delta.input_tokens;
  // Replaced on every delta, since the delta type carries output_tokens without an optional.
  held.output_tokens = delta.output_tokens;
  lay(held.output_tokens_details, delta.output_tokens_details);
  lay(held.cache_creation_input_tokens, delta.cache_creation_input_tokens);
  lay(held.cache_read_input_tokens, delta.cache_read_input_tokens);
  lay(held.cache_creation, delta.cache_creation);
  lay(held.server_tool_use, delta.server_tool_use);
  lay(held.service_tier, delta.service_tier);
  lay(held.inference_geo, delta.inference_geo);
}

AnthropicMessageDeltaUsage message_delta_usage(AnthropicUsage usage) {
  // The fields are listed in the order of the delta aggregate's members, so a reordering there
  // changes which value fills which field.
  return {usage.input_tokens,
          usage.output_tokens,
          std::move(usage.output_tokens_details),
          usage.cache_creation_input_tokens,
          usage.cache_read_input_tokens,
          std::move(usage.cache_creation),
          std::move(usage.server_tool_use),
          std::move(usage.service_tier),
          std::move(usage.inference_geo)};
}

}  // namespace vantorel
