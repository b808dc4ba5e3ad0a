/*
 * Builds the error messages shown to the user, adding the system's reason where the caller passes
 * an error number.
 */
#include "base/TabrixError.h"

#include <cstring>

TabrixError TabrixError::cannotOpen(const std::string& path, int errnum)
{
    return TabrixError("Cannot open file \"" + path + "\". " + std::strerror(errnum));
}

TabrixError TabrixError::cannotCreate(const std::string& path, int errnum)
{
    return TabrixError("Cannot create file \"" + path + "\". " + std::strerror(errnum));
}

TabrixError TabrixError::streamRead() { return TabrixError("Stream read error"); }

TabrixError TabrixError::streamWrite(int errnum)
{
    if (errnum == 0)
        return TabrixError("Stream write error");
    return TabrixError(std::string("Stream write error. ") + std::strerror(errnum));
}

TabrixError TabrixError::unableToWrite(const std::string& path)
{
    return TabrixError("Unable to write to " + path);
}

TabrixError TabrixError::notValidInteger(const std::string& text)
{
    return TabrixError("'" + text + "' is not a valid integer value");
}

std::string withFullStop(const std::string& message)
{
    // The cast makes bytes from 0x80 up, as in UTF-8 letters, compare above the full stop even
    // where char is signed. "Stream read error" gains a stop; a message ending in "." or ")" does
    // not.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
