#pragma once

#include <string>

// The address a mail link opens: the mail composer for `mailAddress`, with an empty subject and
// body written the way every link handler writes them.
inline std::string MailLinkAddress(const std::string& mailAddress) {
    return "mailto:" + mailAddress + "?subject:&body:";
}
