#pragma once

#include <string>

namespace testsupport
{
    /** A display server of the program's own (Xvfb, 1920 x 1080 at 24 bits), which DISPLAY names
        while this lives, for tests that move the display's real pointer: on the display that other
        test programs share they would disturb each other. The server picks a free display number
        itself, and ends when the program's last connection to it closes, at the latest when the
        program ends. When it cannot be started DISPLAY is left unset and why() says so. */
    class PrivateDisplay
    {
    public:
        PrivateDisplay();
        ~PrivateDisplay();

        static const std::string& why();

        PrivateDisplay (const PrivateDisplay&) = delete;
        PrivateDisplay& operator= (const PrivateDisplay&) = delete;

    private:
        std::string previous;
        bool hadPrevious = false;
    };
}
