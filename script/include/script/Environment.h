// Environment: the variables of a run, names and values both text.
#pragma once

#include <map>
#include <string>

namespace script {

class Environment {
public:
    // True when a variable of exactly this name exists.
    bool contains(const std::u16string& name) const;
    // A copy of the variable's value; empty text (and nothing added) when it does not exist.
    std::u16string get(const std::u16string& name) const;
    // Creates the variable or replaces its value.
    void set(const std::u16string& name, const std::u16string& value);

private:
    std::map<std::u16string, std::u16string> variables;
};

} // namespace script
