#include "support/PrivateDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
    namespace
    {
        std::string failure;

        /** Starts the server and returns its display name, or empty with the reason in failure. */
        std::string startServer()
        {
            int fds[2];

            if (::pipe (fds) != 0)
            {
                failure = "cannot make a pipe for Xvfb";
                return {};
            }

            const pid_t pid = ::fork();

            if (pid < 0)
            {
                failure = "cannot start Xvfb";
                ::close (fds[0]);
                ::close (fds[1]);
                return {};
            }

            if (pid == 0)
            {
                ::close (fds[0]);

                // Not on the program's output: whoever reads it would wait for the server too.
                const int devNull = ::open ("/dev/null", O_RDWR);
                ::dup2 (devNull, STDIN_FILENO);
                ::dup2 (devNull, STDOUT_FILENO);
                ::dup2 (devNull, STDERR_FILENO);

                const auto fd = std::to_string (fds[1]);
                ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                          "-nolisten", "tcp", "-terminate", static_cast<char*> (nullptr));
                ::_exit (127);
            }

            ::close (fds[1]);

            // The server writes its display number once it accepts connections.
            std::string number;
            char c = 0;

            while (::read (fds[0], &c, 1) == 1 && c != '\n')
                number += c;

            ::close (fds[0]);

            if (number.empty())
            {
                failure = "Xvfb did not start (is the package xvfb installed?)";
                ::waitpid (pid, nullptr, 0);
                return {};
            }

            return ":" + number;
        }
    }

    PrivateDisplay::PrivateDisplay()
    {
        if (const char* value = std::getenv ("DISPLAY"))
        {
            previous = value;
            hadPrevious = true;
        }

        ::unsetenv ("DISPLAY");
        const auto name = startServer();

        if (name.empty())
            return;

        // Held open for the program's life and never closed: the server ends with the last
        // connection, so it must not end while the framework or a loaded plug-in still uses it.
        if (::XOpenDisplay (name.c_str()) == nullptr)
        {
            failure = "cannot connect to the private Xvfb " + name;
            return;
        }

        ::setenv ("DISPLAY", name.c_str(), 1);
    }

    PrivateDisplay::~PrivateDisplay()
    {
        if (hadPrevious)
            ::setenv ("DISPLAY", previous.c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

    const std::string& PrivateDisplay::why()
    {
        return failure;
    }
}
