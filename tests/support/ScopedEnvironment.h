#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport
{
    /** Sets an environment variable (or clears it, given no value) for the length of a scope,
        then puts back what was there before. */
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* variable, std::optional<std::string> value) : name (variable)
        {
            if (const char* old = std::getenv (name))
                previous = old;

            if (value)
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }

        ~ScopedEnvironment()
        {
            if (previous)
                ::setenv (name, previous->c_str(), 1);
            else
                ::unsetenv (name);
        }

        ScopedEnvironment (const ScopedEnvironment&) = delete;
        ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    private:
        const char* name;
        std::optional<std::string> previous;
    };
}
