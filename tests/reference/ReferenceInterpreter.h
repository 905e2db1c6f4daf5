// The reference interpreter: runs a compiled script the plain way, every value held as text.
// Each use of an operand reads its text and parses it again, each result is written as text at
// once, command names and comparison operators are compared as strings when the command runs,
// and a label is looked up when the jump is taken. The engine's interpreter is held against it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/Error.h"
#include "script/Script.h"

namespace reference {

using Variables = std::map<std::u16string, std::u16string>;

// Runs the commands, labels and plug-ins of `compiled` against `variables`, with the outcome
// Script::run gives. A non-zero `stepLimit` bounds the run as Script::setStepLimit does. Given
// `completed`, the index of each command that completed is appended to it, in run order.
//
// Plug-ins are handed an Environment that mirrors `variables`; after each call, what it holds
// is copied back for every name already among `variables` and every Identifier argument of
// the command. A plug-in that sets any other name is not mirrored.
script::Error run(const script::Script& compiled, Variables& variables, std::uint64_t stepLimit,
                  std::vector<std::uint32_t>* completed = nullptr);

} // namespace reference
