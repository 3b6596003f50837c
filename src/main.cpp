#include <cerrno>
#include <iostream>
#include <string>
#include <system_error>

int main()
{
    errno = 0;
    std::cout << "Hello, World!" << std::endl;

    // std::endl has flushed, so a write the system refused has set badbit by
    // now, and errno still holds the reason it gave. Saying nothing and
    // exiting 0 would tell the caller that the line was delivered.
    if (!std::cout) {
        const int reason = errno;
        std::string message = "hello: write error";
        if (reason != 0) {
            message += ": " + std::generic_category().message(reason);
        }
        message += '\n';
        std::cerr << message; // one insertion, so one write to stderr
        return 1;
    }
    return 0;
}
