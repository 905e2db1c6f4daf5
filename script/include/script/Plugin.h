// Plugin: the interface through which a host adds commands to the language.
#pragma once

#include <cstdint>
#include <string>

#include "script/Command.h"
#include "script/Environment.h"
#include "script/Messages.h"

namespace script {

enum class PluginResult : std::int32_t {
    Handled = 0,    // the command was this plug-in's and it ran
    Failed = 1,     // the command was this plug-in's and failed; the message says why
    NotHandled = 2, // not this plug-in's command; any other value counts the same
};

// Every command that is not built in is offered to each registered plug-in in registration
// order. For a command it does not provide, a plug-in returns NotHandled and touches nothing.
// Before returning Failed it replaces `message` with its complete error text; the run then
// stops at the command. Handled does not end the offer: later plug-ins see the command too.
class Plugin {
public:
    virtual PluginResult execute(const Command& command, Environment& environment,
                                 std::u16string& message) = 0;

protected:
    Plugin() = default;
    Plugin(const Plugin&) = default;
    Plugin& operator=(const Plugin&) = default;
    ~Plugin() = default; // the engine never owns or deletes a plug-in
};

// Gives the code of the failure that a plug-in is about to return Failed for, called from its
// execute on the thread that runs it: the run's Error then carries this code (without it,
// MessageCode::PluginFailed). It counts only for the call of execute under way.
void reportFailure(MessageCode code);

} // namespace script
