// The operations the Python layer calls, each composed from the dialect table.
// All of them throw ConvertError (JSON faults as SchemaValidation); a pair whose
// pieces are missing is refused as "unsupported ...".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "collect/response_collector.h"
#include "convert/format.h"
#include "stream/stream_converter.h"

namespace vantorel {

// Each returns the compact envelope {"value":...,"warnings":[...]}.
std::string convert_request_json(std::string_view payload, ApiFormat from, ApiFormat to,
                                 const std::optional<ConversionConfig>& config);
std::string convert_response_json(std::string_view payload, ApiFormat from, ApiFormat to);
std::string decompose_response_json(std::string_view payload, ApiFormat format);

// A stream is never converted into its own format.
std::unique_ptr<StreamConverter> new_stream_converter(ApiFormat from, ApiFormat to);
std::unique_ptr<ResponseCollector> new_response_collector(ApiFormat format);

}  // namespace vantorel
