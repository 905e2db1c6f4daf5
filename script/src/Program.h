// Program: the compiled form that a run executes, and ProgramBuilder, which makes it one command
// line at a time. Built-in names, comparison operators and labels are resolved once, and so is
// every check that looks only at a command's tokens; variables are numbered, and constant
// operands are classified once and shared. No Command is kept: a run parses a line that reaches
// the plug-ins again from the compiled text, which the caller keeps (the engine keeps no copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ChunkedList.h"
#include "NameNumbering.h"
#include "Operations.h"
#include "Slot.h"
#include "script/Command.h"
#include "script/Environment.h"
#include "script/Error.h"
#include "script/LexerToken.h"
#include "script/Observer.h"
#include "script/Plugin.h"

namespace script::detail {

// Whether a jump can be taken: Ready when its label exists; for if, BadShape when its arguments
// are not the keyword goto and a label name (the label is then not looked at).
enum class Jump : std::uint8_t { Ready, NoLabel, BadShape };

struct Instruction {
    Op op = Op::End;
    Jump jump = Jump::NoLabel;
    // The low 16 bits of the command's offset into the compiled text: Program::offsetOf adds
    // the rest.
    std::uint16_t offsetLow = 0;
    // Value operands index the run's operand table: the variables by number, then the
    // constants.
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    // No command has two of these.
    union {
        // Set, arithmetic: the variable's number.
        std::uint32_t target = 0;
        // Goto, If, Compare: the label's command index when Ready; when NoLabel, the index of
        // the label's name in Program::missingLabels.
        std::uint32_t label;
        // Malformed, which has no operands: the op of the command's name, whose format it lacks.
        Op format;
    };
};

static_assert(sizeof(Instruction) == 16, "an instruction is four words");

// The instructions, in chunks of 1024: a chunk's allocation costs 0.1 % more, where a deque's
// 512-byte blocks cost 3 %.
using InstructionList = ChunkedList<Instruction, 10>;

struct Program {
    // The compiled text, which a run reads and positions point into; the caller keeps it.
    const char16_t* text = nullptr;
    std::size_t length = 0; // its length in code units
    // One per command, then End, which stands at the text's end.
    InstructionList code;
    // The high part of the commands' offsets, which never decrease from one command to the
    // next: blockStarts[b] is the index of the first command that stands at offset
    // (b + 1) * 65536 or later. Empty for a text under 64 K code units.
    std::vector<std::uint32_t> blockStarts;
    std::vector<Slot> constants;
    // Where each variable's name stands in the text, by number: the name is the identifier there.
    std::vector<std::uint64_t> variableOffsets;
    std::vector<std::u16string> missingLabels; // the names of labels that jumps lack
    bool jumps = false;                        // some command jumps to a label that exists

    // The offset into the text of the command of instruction `index`.
    std::size_t offsetOf(std::size_t index) const;
    const char16_t* positionOf(std::size_t index) const { return text + offsetOf(index); }
    std::uint32_t variableCount() const {
        return static_cast<std::uint32_t>(variableOffsets.size());
    }
    // The name of variable `number`, read from the text.
    std::u16string variableName(std::uint32_t number) const;
};

// The Compare op of an operator token; CompareNone when it is none of the operators.
Op comparisonOf(const LexerToken& token);
// The op a command of `count` arguments runs as, after the checks of argument count and token
// types that come first in each built-in command; Malformed (with `format` the name's op) when
// they fail.
Op shapedOp(const std::u16string& name, const LexerToken* args, int count, Op& format);

class ProgramBuilder {
public:
    // `text` is the compiled text, alive as long as the program.
    ProgramBuilder(Program& program, const std::u16string& text);

    // The number of commands added so far.
    std::uint32_t count() const { return static_cast<std::uint32_t>(program.code.size()); }

    // Adds the command line whose tokens (the name first) start at `position`.
    void add(const std::vector<LexerToken>& tokens, const char16_t* position);

    // Resolves the jumps against the labels and ends the code.
    void finish(const std::map<std::u16string, std::uint32_t>& labels);

private:
    struct PendingJump {
        std::uint32_t instruction;
        std::u16string_view label; // in the compiled text
    };

    Program& program;
    NameNumbering variableIds, constantIds;
    std::vector<PendingJump> jumps;

    std::uint32_t variableOf(const LexerToken& token);
    // Adds `instruction`, standing at `position`, to the code.
    void place(Instruction& instruction, const char16_t* position);
    std::uint32_t operandOf(const LexerToken& token);
};

// Compiles `text` into `program` and `labels`, both empty; on a failure the lines before it stay
// compiled. Positions point into `text` (Compiler.cpp).
Error compileProgram(const std::u16string& text, Program& program,
                     std::map<std::u16string, std::uint32_t>& labels);
// The command of instruction `index`, parsed again from the compiled text (Compiler.cpp).
void commandOf(const Program& program, std::size_t index, Command& aCommand);
// The commands of `program` in script order, made by commandOf (Compiler.cpp).
std::vector<Command> listCommands(const Program& program);
// Runs `program` from its first command (Interpreter.cpp).
Error runProgram(const Program& program, const std::vector<Plugin*>& plugins,
                 Environment& environment, std::uint64_t stepLimit, const RunOptions& options);

} // namespace script::detail
