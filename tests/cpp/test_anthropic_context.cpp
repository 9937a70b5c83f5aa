// What the Anthropic conversion context knows of the target model.
#include <gtest/gtest.h>

#include "anthropic/convert/context.h"

namespace vantorel {
namespace {

TEST(AnthropicContext, MidConversationSystemModels) {
  for (const char* name : {"claude-opus-4-8", "Claude-OPUS-4-8", "claude-opus-4-8-20260101"})
    EXPECT_TRUE(supports_mid_conversation_system(name)) << name;
  for (const char* name :
       {"", "anthropic/claude-opus-4-8", "claude-opus-4-80", "claude-opus-4", "claude-opus-4-7"})
    EXPECT_FALSE(supports_mid_conversation_system(name)) << name;
}

}  // namespace
}  // namespace vantorel
